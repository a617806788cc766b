/*
 * Wraps the platform file picker in two dialogs returning 1 on a choice and 2 on cancel: one picks
 * several files to import, the other one folder.
 */
#include "collection/FileDialogs.h"

#include "platform/Services.h"

CImportFileDialog::CImportFileDialog(const std::string& filter, QWidget* parent) : m_filter(filter), m_parent(parent) {}

int CImportFileDialog::DoModal()
{
    platform::FileDialogRequest request;
    request.mode = platform::FileDialogRequest::Mode::OpenMany;
    request.filter = m_filter;
    request.defaultSuffix = "jpg";
    request.startFolder = startFolder;
    const platform::FileDialogResult result = platform::Services::filePicker().run(m_parent, request);
    // The shown folder is kept even on cancel; files are kept only when accepted.
    currentFolder = result.folder;
    m_files = result.accepted ? result.files : std::vector<std::string>{};
    return result.accepted && !m_files.empty() ? 1 : 2;
}

CFolderAddDlg::CFolderAddDlg(bool openFlag, QWidget* parent) : m_open(openFlag), m_parent(parent) {}

int CFolderAddDlg::DoModal()
{
    platform::FileDialogRequest request;
    request.mode = platform::FileDialogRequest::Mode::Folder;
    request.startFolder = startFolder;
    request.title = title;
    const platform::FileDialogResult result = platform::Services::filePicker().run(m_parent, request);
    if (!result.accepted)
        return 2;
    // With no entry returned, the folder on display is the choice; an empty choice counts as
    // cancel.
    chosenFolder = result.files.empty() ? result.folder : result.files.front();
    return chosenFolder.empty() ? 2 : 1;
}
