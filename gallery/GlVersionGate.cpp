/*
 * Turns driver version texts into packed numbers and checks them against the minimums.
 * GetDXVersion probes the driver and passes both its OpenGL and shading-language texts to
 * ParseVersion. ParseVersion reads the leading number with readNumber and packs it with
 * PackVersion.
 */
#include "gallery/GlVersionGate.h"

#include <cctype>
#include <cstdio>

#include "platform/AsciiCase.h"
#include "platform/gl/GlDevice.h"

namespace glgate {

namespace {

// Digits at pos as a number (at most 9 of them); false when there are none.
bool readNumber(const std::string& s, size_t& pos, uint32_t& out)
{
    const size_t start = pos;
    out = 0;
    // The cap of 9 digits keeps out * 10 within 32 bits, since 999,999,999 fits.
    while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos])) && pos - start < 9)
        out = out * 10 + uint32_t(s[pos++] - '0');
    return pos > start;
}

}  // namespace

uint32_t PackVersion(uint32_t major, uint32_t minor, char letter)
{
    const char lower = platform::asciiLower(letter);
    // Case-insensitive: 'B' gives 2, and a non-letter such as '1' gives 0.
    const uint32_t index = lower >= 'a' && lower <= 'z' ? uint32_t(lower - 'a' + 1) : 0;
    // The masks keep each part inside its field; ParseVersion has already refused values beyond
    // them.
    return (major & 0xFFFFu) << 16 | (minor & 0xFFu) << 8 | index;
}

uint32_t ParseVersion(const std::string& versionText, std::string* text)
{
    size_t pos = 0;
    // Only spaces are skipped, so text beginning with a word, such as "version 4.5", yields 0.
    while (pos < versionText.size() && versionText[pos] == ' ')
        ++pos;
    uint32_t major = 0;
    uint32_t minor = 0;
    if (!readNumber(versionText, pos, major) || pos >= versionText.size() || versionText[pos] != '.')
        return 0;
    ++pos;
    if (!readNumber(versionText, pos, minor) || major > 0xFFFF || minor > 0xFF)
        return 0;
    char letter = 0;
    // The letter counts only directly after the minor digits. For example, "4.6a" packs to
    // 0x00040601, while "4.6 a" has no letter.
    if (pos < versionText.size() && std::isalpha(static_cast<unsigned char>(versionText[pos])))
        letter = versionText[pos];
    if (text) {
        char buffer[48];
        if (letter)
            std::snprintf(buffer, sizeof buffer, "%u.%u%c", major, minor, letter);
        else
            std::snprintf(buffer, sizeof buffer, "%u.%u", major, minor);
        *text = buffer;
    }
    return PackVersion(major, minor, letter);
}

// The major number dominates the packed value. GLSL "3.30" packs to exactly kMinimumGlsl and
// passes, "4.50" passes, and "1.50" fails.
bool Passes(uint32_t glVersion, uint32_t glslVersion) { return glVersion >= kMinimumGl && glslVersion >= kMinimumGlsl; }

}  // namespace glgate

int GetDXVersion(uint32_t& packedVersion, std::string& text, uint32_t* packedGlsl)
{
    // The outputs are reset first, so a failed probe leaves zeros and empty text.
    packedVersion = 0;
    text.clear();
    if (packedGlsl)
        *packedGlsl = 0;
    const platform::Result<platform::gl::DriverInfo> driver = platform::gl::probeDriver();
    // Only a failed probe returns 1. An unparseable version text still returns 0, with a packed
    // value of 0.
    if (!driver)
        return 1;
    packedVersion = glgate::ParseVersion(driver->version, &text);
    if (packedGlsl)
        *packedGlsl = glgate::ParseVersion(driver->shadingLanguage);
    return 0;
}
