/*
 * Turns scene description text into a list of SceneCommand values. parse splits the text into
 * lines and matches each line by prefix. A "Mesh " line also takes the next line as its file name
 * and the following lines, up to one starting with "}", as block flags. Setting lines whose values
 * do not parse are skipped without a report. read parses a file capped at kMaxSceneBytes and
 * returns an empty list when it cannot be read. modelFilePath joins a name onto the model folder
 * after refusing names that could leave it.
 */
#include "gallery/SceneFile.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "platform/AsciiCase.h"
#include "platform/FileOps.h"

namespace scenefile {

namespace {

bool startsWith(const std::string& line, const char* prefix)
{
    // rfind starting at 0 tests only position 0, so this is a prefix test.
    return line.rfind(prefix, 0) == 0;
}

// The text after the prefix without its last two characters (" {" in the files we write).
std::string recordName(const std::string& line, size_t prefixLength)
{
    // For example, "Mesh Statue {" with prefix 5 gives "Statue {" and then "Statue". A remainder
    // of 2 or fewer characters gives an empty name. The min covers lines shorter than the prefix,
    // such as a bare "Box".
    const std::string rest = line.substr(std::min(prefixLength, line.size()));
    return rest.size() > 2 ? rest.substr(0, rest.size() - 2) : std::string();
}

// The value after "Name = ", one trailing ";" dropped.
std::string settingValue(const std::string& line, size_t prefixLength)
{
    // Callers reach this only after startsWith has matched the prefix, so substr stays in range.
    std::string rest = line.substr(prefixLength);
    if (!rest.empty() && rest.back() == ';')
        rest.pop_back();
    return rest;
}

std::optional<bool> boolValue(const std::string& value)
{
    // "True" and "FALSE" both count; any other word gives no value.
    const std::string v = platform::toLowerAscii(value);
    if (v == "true")
        return true;
    if (v == "false")
        return false;
    return std::nullopt;
}

template <typename T>
std::optional<T> numberValue(const std::string& value)
{
    const char* begin = value.data();
    const char* end = begin + value.size();
    // from_chars does not skip spaces, so leading ones are skipped here. Trailing text is ignored,
    // so "12.5 units" gives 12.5.
    while (begin < end && *begin == ' ')
        ++begin;
    T out{};
    const auto [ptr, ec] = std::from_chars(begin, end, out);
    if (ec != std::errc() || ptr == begin)
        return std::nullopt;
    return out;
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // The last line is kept even without a newline, and a trailing newline adds no empty line:
    // "a\nb\n" gives ["a", "b"].
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

}  // namespace

std::vector<SceneCommand> parse(const std::string& text)
{
    std::vector<SceneCommand> commands;
    const std::vector<std::string> lines = splitLines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        SceneCommand c;
        // Only lines that begin with "//" are comments.
        if (startsWith(line, "//"))
            continue;
        if (startsWith(line, "Mesh ")) {
            c.kind = SceneCommand::Kind::Mesh;
            c.name = recordName(line, 5);
            // The line after the header is the file name, taken exactly as written.
            if (++i < lines.size())
                c.file = lines[i];
            // The loop stops on the "}" line and the outer ++i moves past it. Unknown block lines
            // are ignored, and without a "}" the block runs to the end of the text.
            for (++i; i < lines.size() && !startsWith(lines[i], "}"); ++i) {
                const std::string& b = lines[i];
                if (startsWith(b, "RenderYReflection"))
                    c.block.push_back(SceneCommand::BlockLine::RenderYReflection);
                else if (startsWith(b, "FlipInY"))
                    c.block.push_back(SceneCommand::BlockLine::FlipInY);
                else if (startsWith(b, "PictureFrame"))
                    c.block.push_back(SceneCommand::BlockLine::PictureFrame);
                else if (startsWith(b, "VideoFrame"))
                    c.block.push_back(SceneCommand::BlockLine::VideoFrame);
            }
            commands.push_back(std::move(c));
        } else if (startsWith(line, "DisplayPercentLoaded = ")) {
            c.kind = SceneCommand::Kind::Percent;
            // 23 is the length of "DisplayPercentLoaded = ". The value is kept as raw text, with
            // no ";" removed.
            c.file = line.substr(23);
            if (!c.file.empty())
                commands.push_back(std::move(c));
        } else if (startsWith(line, "DisplayGroundPlane = ") || startsWith(line, "DisplayFPS = ")) {
            const bool ground = startsWith(line, "DisplayGroundPlane = ");
            // 21 and 13 are the lengths of the two prefixes.
            const std::optional<bool> v = boolValue(settingValue(line, ground ? 21 : 13));
            if (!v)
                continue;
            c.kind = ground ? SceneCommand::Kind::GroundPlane : SceneCommand::Kind::Fps;
            c.flag = *v;
            commands.push_back(std::move(c));
        } else if (startsWith(line, "MaxFrameHeight = ")) {
            const std::optional<float> v = numberValue<float>(settingValue(line, 17));
            // The comparisons are negated so that NaN is rejected along with values outside 0 to
            // 1e6.
            if (!v || !(*v > 0.0f) || !(*v < 1e6f))
                continue;
            c.kind = SceneCommand::Kind::MaxFrameHeight;
            c.number = *v;
            commands.push_back(std::move(c));
        } else if (startsWith(line, "FrameResolution = ")) {
            const std::optional<int> v = numberValue<int>(settingValue(line, 18));
            if (!v)
                continue;
            c.kind = SceneCommand::Kind::FrameResolution;
            // Out-of-range resolutions are clamped rather than refused.
            c.integer = std::clamp(*v, kMinFrameResolution, kMaxFrameResolution);
            commands.push_back(std::move(c));
        } else if (startsWith(line, "Box")) {
            c.kind = SceneCommand::Kind::Box;
            c.name = recordName(line, 4);
            commands.push_back(std::move(c));
        }
    }
    return commands;
}

std::vector<SceneCommand> read(const std::string& path)
{
    const platform::Result<std::vector<uint8_t>> bytes = platform::readFile(path, kMaxSceneBytes);
    if (!bytes)
        return {};
    return parse(std::string(bytes->begin(), bytes->end()));
}

std::optional<std::string> modelFilePath(const std::string& modelFolder, const std::string& name)
{
    // Empty names, absolute paths, backslashes and embedded NULs are refused.
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos ||
        name.find('\0') != std::string::npos)
        return std::nullopt;
    std::stringstream parts(name);
    // Any ".." component is refused, so "a/../b" gives no path.
    for (std::string part; std::getline(parts, part, '/');)
        if (part == "..")
            return std::nullopt;
    // No separator is inserted: the folder "models/" with "a.x" gives "models/a.x".
    return modelFolder + name;
}

}  // namespace scenefile
