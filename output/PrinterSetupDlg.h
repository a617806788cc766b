#pragma once

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

#include "platform/PageOutput.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Select Printer": where printed pages go and on which paper. It lists the system's printers
// and "Save as PDF" (a PDF file for each print job, in a folder of the user's choice, the
// collection's "_Export" folder at first). Pages always print upright on the page (portrait)
// with the smallest margins the destination allows, so neither is offered.
//
//     std::optional<platform::PageSetup> setup = PrinterSetupDlg::Run(parent, previous);
class PrinterSetupDlg : public QDialog {
public:
    static constexpr const char* kTitle = "Select Printer";
    static constexpr const char* kSaveAsPdf = "Save as PDF";

    // The previous choice, when there is one, is offered again.
    explicit PrinterSetupDlg(const std::optional<platform::PageSetup>& previous, QWidget* parent = nullptr);
    ~PrinterSetupDlg() override;

    // Runs the dialog; the choice when the user confirms it.
    static std::optional<platform::PageSetup> Run(QWidget* parent, const std::optional<platform::PageSetup>& previous);

    // The choice the controls show now.
    platform::PageSetup Choice() const;
    // The folder PDF files go to unless the user picks another.
    static std::string DefaultPdfFolder();

    void accept() override;

private:
    void FillPapers();
    void OnDestinationChanged();
    void OnBrowse();

    std::vector<platform::PrinterEntry> m_printers;
    QComboBox* m_destination = nullptr;
    QComboBox* m_paper = nullptr;
    QLabel* m_folderLabel = nullptr;
    QLineEdit* m_folder = nullptr;
    QPushButton* m_browse = nullptr;
    std::string m_wantedPaper;
};
