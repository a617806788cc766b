#pragma once

#include <cstdint>
#include <string>

// The gallery's gate on the graphics driver: OpenGL 3.3 and GLSL 3.30 at least. Versions are
// packed as major << 16 | minor << 8 | letter, where the letter index is 1 for "a" to 26 for
// "z" (either case) and 0 for none.
namespace glgate {

inline constexpr uint32_t kMinimumGl = 3u << 16 | 3u << 8;
inline constexpr uint32_t kMinimumGlsl = 3u << 16 | 30u << 8;

uint32_t PackVersion(uint32_t major, uint32_t minor, char letter);
// "major.minor" with an optional letter straight after the minor number, as drivers begin
// their version texts ("4.5 (Core Profile) Mesa 22.3.6", "3.30 NVIDIA via Cg"); 0 when the text
// does not begin with one. The text form "%d.%d" or "%d.%d%c" goes into text.
uint32_t ParseVersion(const std::string& versionText, std::string* text = nullptr);
bool Passes(uint32_t glVersion, uint32_t glslVersion);

}  // namespace glgate

// Asks the graphics driver: 0 with the packed OpenGL version and its text, anything else when
// no OpenGL context can be had at all. The GLSL version comes packed the same way.
int GetDXVersion(uint32_t& packedVersion, std::string& text, uint32_t* packedGlsl = nullptr);
