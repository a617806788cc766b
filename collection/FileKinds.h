#pragma once

#include <memory>
#include <string>
#include <vector>

class CAssetBase;

// Which files the collection holds, and as what: pictures, videos and shows. Every rule that
// types a file by its name or its first bytes lives here, and one rule serves everyone: the
// scan of the collection's folders, the files CHOOSE takes from the folders to search, the
// count of waiting files, the statistics and the files a user adds by hand.
//
// The kinds are the file dialogs' lists (constants::kImagePatterns, kVideoPatterns), so what a
// dialog offers is what the collection takes:
//  - a picture by its extension, or, when its extension says nothing, by its first bytes: a
//    JPEG (FF D8) or a bitmap ("BM");
//  - a video by its extension; the containers that hold music as often as films (".mp4",
//    ".m4v", ".mkv", ".webm") only where FFmpeg finds moving pictures in them; and a file its
//    extension says nothing of when it is a RIFF file of the AVI or WAVE form (a WAV sound
//    becomes an item that plays its sound);
//  - a show by ".qvr".
// The extension is the text from the name's last '.' on; a name whose only dot is its first
// character has none. Music is a show's, never an item: kAudioPatterns.
namespace filekinds {

enum class FileKind { None, Picture, Video, Show };

// The picture and video tests read the file's first bytes when its extension does not decide,
// and the probed containers' stream lists; a file that cannot be read is neither.
bool isPicture(const std::string& path);
bool isVideo(const std::string& path);
bool isShow(const std::string& path);
// The first of picture, video and show that holds.
FileKind kindOf(const std::string& path);

// The name of a sound file a show's music can be (the music picker's kinds).
bool isSoundFileName(const std::string& name);

// "thumbs.db", in any case: a file the scan and the folder counts pass over everywhere.
bool isThumbsDb(const std::string& name);

// What the user is told of files that were not taken in: "" for none, else
// "2 files were left out: not pictures or videos".
std::string leftOutText(int count);
// The same with the files named (their names, without folders): the first kNamedLeftOut on a
// line each, then "and N more".
inline constexpr int kNamedLeftOut = 5;
std::string leftOutText(const std::vector<std::string>& paths);

// The sounds the collection takes as items (a WAV file, which plays its sound), as a dialog
// filter.
inline constexpr char kSoundItemFilter[] = "Sound file types... (*.wav)|*.wav";
// The filter of the dialogs by which a user adds files to a strip: the picture and the video
// filter given (their short forms), the sounds, and all files.
std::string addFilesFilter(const std::string& pictures, const std::string& videos);

// A new item of the kind for the path (a picture, a video or a show item, without GUID or
// date); null for FileKind::None.
std::unique_ptr<CAssetBase> makeItem(FileKind kind, const std::string& path);

}  // namespace filekinds
