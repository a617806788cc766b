/*
 * Drives the file dialogs through the shared fake picker. Each DoModal takes the next queued
 * result and records its request, returning 1 when the picker accepts and 2 when it cancels.
 */
#include <gtest/gtest.h>

#include "collection/FileDialogs.h"
#include "Fakes.h"

using platform::FileDialogRequest;
using platform::FileDialogResult;

TEST(FileDialogs, ImportDialogRemembersFolderAndFiles)
{
    auto& picker = testsupport::filePicker();
    picker.results.push_back({true, {"/pics/a.jpg", "/pics/b.jpg"}, "/pics"});
    CImportFileDialog dialog("Image file types...(*.jpg)|*.jpg|Video file types... (*.avi)|*.avi||");
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_EQ(dialog.GetFiles(), (std::vector<std::string>{"/pics/a.jpg", "/pics/b.jpg"}));
    EXPECT_EQ(dialog.currentFolder, "/pics");
    ASSERT_EQ(picker.requests.size(), 1u);
    EXPECT_EQ(picker.requests[0].mode, FileDialogRequest::Mode::OpenMany);
    // The default suffix comes from the first pattern of the filter.
    EXPECT_EQ(picker.requests[0].defaultSuffix, "jpg");

    picker.results.push_back({false, {}, "/elsewhere"});
    EXPECT_EQ(dialog.DoModal(), 2);
    EXPECT_EQ(dialog.currentFolder, "/elsewhere") << "cancelling keeps the last folder shown";
    EXPECT_TRUE(dialog.GetFiles().empty());
}

TEST(FileDialogs, FolderPickerReturnsTheFolderOnDisplay)
{
    auto& picker = testsupport::filePicker();
    picker.results.push_back({true, {"/home/me/Camera"}, "/home/me"});
    CFolderAddDlg dialog(false);
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_EQ(dialog.chosenFolder, "/home/me/Camera");
    // back() is used because the picker is shared and earlier tests leave their requests in it.
    EXPECT_EQ(picker.requests.back().mode, FileDialogRequest::Mode::Folder);

    CFolderAddDlg cancelled(false);
    EXPECT_EQ(cancelled.DoModal(), 2) << "an empty script cancels";
    EXPECT_EQ(cancelled.chosenFolder, "");
}
