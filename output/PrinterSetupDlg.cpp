/*
 * Builds the "Select Printer" dialog and turns its controls into a platform::PageSetup. The
 * destination list holds the system's printers in m_printers order, then the PDF entry, so an
 * index below the printer count picks a printer and the index equal to it means PDF files.
 * Changing the destination shows or hides the folder row and refills the paper list, keeping the
 * paper the user had when the new destination offers it. Choice can read the controls at any time.
 * accept refuses a PDF folder that is not an existing directory the user can write to and enter.
 */
#include "output/PrinterSetupDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <unistd.h>

#include <algorithm>

#include "collection/CDirTree.h"
#include "platform/FileOps.h"
#include "platform/Services.h"

namespace {

constexpr const char* kNote = "Pages print upright on the paper with the smallest margins it allows.";
constexpr const char* kChooseFolder = "Please choose a folder you can write to for the PDF files.";
constexpr const char* kFolderTitle = "Folder for PDF files";

// The index of the "Save as PDF" entry: after every printer.
int pdfIndex(const std::vector<platform::PrinterEntry>& printers) { return int(printers.size()); }

}  // namespace

PrinterSetupDlg::PrinterSetupDlg(const std::optional<platform::PageSetup>& previous, QWidget* parent)
    : QDialog(parent), m_printers(platform::Services::pageOutput().printers())
{
    setWindowTitle(QString::fromUtf8(kTitle));
    m_destination = new QComboBox;
    m_destination->setObjectName(QStringLiteral("destination"));
    // The list's indices match m_printers' indices, which Choice and FillPapers rely on when they
    // index m_printers with the current index.
    for (const platform::PrinterEntry& p : m_printers)
        m_destination->addItem(QString::fromStdString(p.description));
    m_destination->addItem(QString::fromUtf8(kSaveAsPdf));
    m_paper = new QComboBox;
    m_paper->setObjectName(QStringLiteral("paper"));
    m_folder = new QLineEdit(QString::fromStdString(DefaultPdfFolder()));
    m_folder->setObjectName(QStringLiteral("folder"));
    m_browse = new QPushButton(QStringLiteral("Browse..."));
    m_browse->setObjectName(QStringLiteral("browse"));
    m_folderLabel = new QLabel(QStringLiteral("Folder:"));

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(m_browse);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Printer:"), m_destination);
    form->addRow(QStringLiteral("Paper size:"), m_paper);
    form->addRow(m_folderLabel, folderRow);
    auto* note = new QLabel(QString::fromUtf8(kNote));
    note->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(note);
    column->addWidget(buttons);
    m_folder->setMinimumWidth(320);

    // The previous choice, else the system's default printer, else PDF files.
    int start = pdfIndex(m_printers);
    // If several printers are marked default, the last one wins; with none, the PDF entry stays
    // selected.
    for (size_t i = 0; i < m_printers.size(); ++i) {
        if (m_printers[i].isDefault)
            start = int(i);
    }
    // The previous paper goes to m_wantedPaper so FillPapers selects it when the destination
    // offers it; a previous printer no longer listed leaves the default choice in place.
    if (previous) {
        m_wantedPaper = previous->paper;
        if (previous->destination.kind == platform::PageDestination::Kind::PdfFolder) {
            start = pdfIndex(m_printers);
            m_folder->setText(QString::fromStdString(previous->destination.folder));
        } else {
            for (size_t i = 0; i < m_printers.size(); ++i) {
                if (m_printers[i].name == previous->destination.printer)
                    start = int(i);
            }
        }
    }
    // The change signal is connected only afterwards, so this does not run the handler; the
    // explicit call below sets the folder row's visibility and fills the papers for the starting
    // destination.
    m_destination->setCurrentIndex(start);
    OnDestinationChanged();

    connect(m_destination, &QComboBox::currentIndexChanged, this, [this] { OnDestinationChanged(); });
    connect(m_browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

PrinterSetupDlg::~PrinterSetupDlg() = default;

std::optional<platform::PageSetup> PrinterSetupDlg::Run(QWidget* parent,
                                                        const std::optional<platform::PageSetup>& previous)
{
    PrinterSetupDlg dialog(previous, parent);
    // A cancelled dialog yields nothing, so the caller keeps its previous setup.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Choice();
}

std::string PrinterSetupDlg::DefaultPdfFolder()
{
    // The collection's export folder under the asset root when a directory tree with a non-empty
    // root exists, else the user's documents folder.
    if (g_dirTree && !g_dirTree->assetRoot.empty())
        return g_dirTree->assetRoot + "/" + g_dirTree->GetFolderName(CDirTree::kExportFolder);
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
}

platform::PageSetup PrinterSetupDlg::Choice() const
{
    platform::PageSetup setup;
    const int index = m_destination->currentIndex();
    // Any other index, including the PDF entry, is taken as PDF output with the folder field's
    // text.
    if (index >= 0 && index < int(m_printers.size())) {
        setup.destination.kind = platform::PageDestination::Kind::Printer;
        setup.destination.printer = m_printers[size_t(index)].name;
    } else {
        setup.destination.kind = platform::PageDestination::Kind::PdfFolder;
        setup.destination.folder = m_folder->text().toStdString();
    }
    // Empty when the destination offers no papers.
    setup.paper = m_paper->currentText().toStdString();
    return setup;
}

void PrinterSetupDlg::FillPapers()
{
    const int index = m_destination->currentIndex();
    std::vector<std::string> papers;
    std::string preferred;
    if (index >= 0 && index < int(m_printers.size())) {
        papers = m_printers[size_t(index)].papers;
        preferred = m_printers[size_t(index)].defaultPaper;
    } else {
        papers = platform::Services::pageOutput().pdfPapers();
        preferred = platform::Services::pageOutput().defaultPdfPaper();
    }
    // The paper chosen before stays where the new destination has it.
    if (!m_paper->currentText().isEmpty())
        m_wantedPaper = m_paper->currentText().toStdString();
    // For example, a printer showing "A4" switched to PDF, whose papers include "A4", keeps "A4";
    // without it the destination's default paper is chosen.
    if (std::find(papers.begin(), papers.end(), m_wantedPaper) != papers.end())
        preferred = m_wantedPaper;
    // m_wantedPaper is read before this clear, which empties the current text.
    m_paper->clear();
    for (const std::string& p : papers)
        m_paper->addItem(QString::fromStdString(p));
    const int at = m_paper->findText(QString::fromStdString(preferred));
    // A preferred paper missing from the list falls back to the first entry.
    m_paper->setCurrentIndex(at >= 0 ? at : 0);
}

void PrinterSetupDlg::OnDestinationChanged()
{
    const bool pdf = m_destination->currentIndex() == pdfIndex(m_printers);
    m_folderLabel->setVisible(pdf);
    m_folder->setVisible(pdf);
    m_browse->setVisible(pdf);
    FillPapers();
}

void PrinterSetupDlg::OnBrowse()
{
    platform::FileDialogRequest request;
    request.mode = platform::FileDialogRequest::Mode::Folder;
    request.title = kFolderTitle;
    request.startFolder = m_folder->text().toStdString();
    // Only the first returned path is used; a cancelled picker leaves the field unchanged.
    const platform::FileDialogResult result = platform::Services::filePicker().run(this, request);
    if (result.accepted && !result.files.empty())
        m_folder->setText(QString::fromStdString(result.files.front()));
}

void PrinterSetupDlg::accept()
{
    const platform::PageSetup setup = Choice();
    if (setup.destination.kind == platform::PageDestination::Kind::PdfFolder) {
        const std::string& folder = setup.destination.folder;
        // The folder must be non-empty, an existing directory, and writable and searchable by the
        // real user; otherwise a warning is shown and the dialog stays open for another choice.
        if (folder.empty() || !platform::isDirectory(folder) || ::access(folder.c_str(), W_OK | X_OK) != 0) {
            platform::messageBox(this, kChooseFolder, kTitle, platform::Buttons::Ok, platform::Icon::Warning);
            return;
        }
    }
    // Only a printer destination or a usable folder closes the dialog as accepted.
    QDialog::accept();
}
