#pragma once

#include <optional>
#include <string>
#include <vector>

// The scene description "scene.txt" of the model folder, read into the commands it gives, in
// file order. Keywords count only at the very start of a line, case as written; lines may end
// in CR LF.
//
//   // a comment
//   Mesh room1 {          a mesh record named "room1": the next line is its file, then block
//   room1.x               lines (RenderYReflection, FlipInY, PictureFrame, VideoFrame) up to a
//   RenderYReflection     line that begins with "}"; a block still open at the end of the
//   }                     file ends there
//   Box crate {           a 5 x 5 x 2 box record named "crate" (no block)
//   DisplayPercentLoaded = 40      the loading window's text
//   DisplayGroundPlane = true;     DisplayFPS = false;
//   MaxFrameHeight = 5.0;          FrameResolution = 256;
struct SceneCommand {
    enum class Kind { Mesh, Box, Percent, GroundPlane, Fps, MaxFrameHeight, FrameResolution };
    // What a mesh block asks for, in its order.
    enum class BlockLine { RenderYReflection, FlipInY, PictureFrame, VideoFrame };

    Kind kind = Kind::Mesh;
    std::string name;  // Mesh, Box: the record's name
    std::string file;  // Mesh: the mesh file as written; Percent: the text
    std::vector<BlockLine> block;
    bool flag = false;     // GroundPlane, Fps
    float number = 0.0f;   // MaxFrameHeight
    int integer = 0;       // FrameResolution
};

namespace scenefile {

// Scene files are ours, but a damaged one must not take the program down: past this it is not
// read at all.
inline constexpr size_t kMaxSceneBytes = 4 * 1024 * 1024;
inline constexpr int kMinFrameResolution = 16;
inline constexpr int kMaxFrameResolution = 4096;

// The commands of the text. Values that cannot be used are dropped: a ground-plane or FPS value
// other than true or false (any case), a frame height not above 0; frame resolutions are held
// within 16 .. 4096.
std::vector<SceneCommand> parse(const std::string& text);
// The file's commands; empty when it cannot be read.
std::vector<SceneCommand> read(const std::string& path);

// The path of a file named in the scene (or a mesh) inside the model folder, which ends in "/";
// nothing for an empty name, an absolute path or one that climbs out with "..".
std::optional<std::string> modelFilePath(const std::string& modelFolder, const std::string& name);

}  // namespace scenefile
