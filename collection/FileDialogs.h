#pragma once

#include <string>
#include <vector>

class QWidget;

// The multi-select open dialog with which the thumbnail strip adds picture and video files.
// It remembers the folder the dialog showed last.
class CImportFileDialog {
public:
    explicit CImportFileDialog(const std::string& filter, QWidget* parent = nullptr);

    // 1 when files were chosen, 2 when cancelled.
    int DoModal();
    const std::vector<std::string>& GetFiles() const { return m_files; }

    std::string currentFolder;
    std::string startFolder;

private:
    std::string m_filter;
    QWidget* m_parent;
    std::vector<std::string> m_files;
};

// A folder picker: confirming returns the folder on display.
class CFolderAddDlg {
public:
    explicit CFolderAddDlg(bool openFlag, QWidget* parent = nullptr);

    // 1 when a folder was chosen (then read chosenFolder), 2 when cancelled.
    int DoModal();

    std::string chosenFolder;
    std::string startFolder;
    std::string title;

private:
    bool m_open;
    QWidget* m_parent;
};
