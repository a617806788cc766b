#pragma once

class Img32;

// What an item that holds sound and no pictures (a WAV taken in as a video) shows where a
// video shows its first frame: a loudspeaker, drawn in code on the screens' dark ground.
namespace soundpicture {

// The picture's size: 4:3, as the film strip around a frame expects.
inline constexpr int kWidth = 320;
inline constexpr int kHeight = 240;
// The loudspeaker's colour and the ground it stands on (0x00RRGGBB).
inline constexpr unsigned kInk = 0x00D8DCE1;
inline constexpr unsigned kGround = 0x001F2329;

// Makes the picture at kWidth x kHeight, top row first; false when it cannot be allocated.
bool draw(Img32& picture);

}  // namespace soundpicture
