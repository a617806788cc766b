#pragma once

#include <memory>
#include <string>

class CAssetBase;

// Which files the collection holds, and as what: pictures, videos and shows. Every rule that
// types a file by its name or its first bytes lives here.
//
// There are two rule sets, and they differ on purpose:
//  - The scan's (the collection update, the folder counts, the options' clean-up): the
//    extensions ".jpg", ".jpeg", ".jpe", ".gif", ".tif", ".tiff", ".bmp" make a picture, and a
//    file they say nothing about is still a picture when it starts as a JPEG (FF D8) or a
//    bitmap ("BM"); ".mpg", ".mpeg", ".mpe", ".mov", ".avi", ".qt", ".wmv" make a video, and
//    so does a RIFF file of the AVI form; ".qvr" makes a show. A name whose only dot is its
//    first character has no extension.
//  - A working list's import of the files a user named (a pattern or a chosen folder): the
//    name alone decides, with three picture extensions more (".ico", ".png", ".wmf"), so a
//    user can take in any picture the loaders read; the scan leaves such files in the tree
//    where it found them.
// The file dialogs' patterns (constants::kImagePatterns, kVideoPatterns, kAudioPatterns) are
// a third list: what a dialog offers to pick, not what the collection takes in.
namespace filekinds {

enum class FileKind { None, Picture, Video, Show };

// The scan's rules. The picture and video tests read the file's first bytes when its
// extension does not decide; a file that cannot be read is neither.
bool scanIsPicture(const std::string& path);
bool scanIsVideo(const std::string& path);
bool scanIsShow(const std::string& path);
// The first of picture, video and show that holds.
FileKind scanKind(const std::string& path);

// A working list's rules: by the extension of the name alone (from its last '.').
FileKind listKind(const std::string& name);

// The name of a sound file a show's music can be (".mp3", ".mp2", ".wav", ".wma").
bool isSoundFileName(const std::string& name);

// "thumbs.db", in any case: a file the scan and the folder counts pass over everywhere.
bool isThumbsDb(const std::string& name);

// A new item of the kind for the path (a picture, a video or a show item, without GUID or
// date); null for FileKind::None.
std::unique_ptr<CAssetBase> makeItem(FileKind kind, const std::string& path);

}  // namespace filekinds
