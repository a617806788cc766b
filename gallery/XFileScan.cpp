#include "gallery/XFileScan.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace xfilescan {

namespace {

constexpr std::string_view kMagic = "xof ";
constexpr std::string_view kTextFormat = "txt ";
constexpr size_t kHeaderSize = 16;  // "xof 0303txt 0032"
// A number of a list takes at least a digit and the separator or space that ends it.
constexpr uint64_t kCharactersPerNumber = 2;
// Counts are read no further than this; anything larger fails the check all the same.
constexpr uint64_t kCountCeiling = uint64_t(1) << 40;

// A count among an object's own numbers: at `base`, or, when a list of an earlier count stands
// before it, at base + stride x that count.
struct CountRule {
    int base = 0;
    int after = -1;  // the rule whose list comes first, or -1
    int stride = 0;  // numbers per element of that list
    int numbersPerElement = 1;
};

// What follows an object's counts: faces, each an index count and that many indices, or a list
// of indices as long as the second count; the indices name elements of the first count's list.
enum class IndexList { None, Faces, Indices };

struct ObjectLayout {
    std::string_view type;
    std::array<CountRule, 2> rules;
    int ruleCount;
    IndexList then;
};

// Where the counts of the objects the mesh library reads stand among their numbers.
constexpr ObjectLayout kLayouts[] = {
    // vertices of three coordinates, then faces (an index count and its indices)
    {"Mesh", {{{0, -1, 0, 3}, {1, 0, 3, 1}}}, 2, IndexList::Faces},
    {"MeshNormals", {{{0, -1, 0, 3}, {1, 0, 3, 1}}}, 2, IndexList::Faces},
    {"MeshTextureCoords", {{{0, -1, 0, 2}, {}}}, 1, IndexList::None},
    // materials, then the material of each face
    {"MeshMaterialList", {{{0, -1, 0, 1}, {1, -1, 0, 1}}}, 2, IndexList::Indices},
};

// What the gallery's meshes are made of: frames placing meshes with their normals, texture
// coordinates and materials. Skinning, animation and the other kinds of the format belong to
// no mesh the gallery draws, and the library's handling of them is where damaged files do harm.
constexpr std::string_view kGalleryObjects[] = {
    "Header", "Frame", "FrameTransformMatrix", "Mesh", "MeshNormals", "MeshTextureCoords", "MeshMaterialList",
    "Material", "TextureFilename", "TextureFileName",
};

bool isGalleryObject(std::string_view type)
{
    for (const std::string_view known : kGalleryObjects)
        if (known == type)
            return true;
    return false;
}

const ObjectLayout* layoutOf(std::string_view type)
{
    for (const ObjectLayout& layout : kLayouts)
        if (layout.type == type)
            return &layout;
    return nullptr;
}

enum class TokenKind { Word, Number, String, Semicolon, Comma, Open, Close, Other };

struct Token {
    TokenKind kind = TokenKind::Other;
    std::string_view text;
    size_t end = 0;  // just past it
};

struct OpenObject {
    std::string_view type;  // empty for a reference to an object by its name
    const ObjectLayout* layout = nullptr;
    bool named = false;     // a reference: its name has come
    int64_t numbers = 0;    // the object's own numbers so far
    int rule = 0;           // the next count to check
    int64_t rulePosition = 0;
    std::array<uint64_t, 2> counts{};
    // In the index list after the counts: the faces or indices still to come, and the indices
    // still to come of the current face.
    uint64_t listLeft = 0;
    uint64_t faceLeft = 0;
    int64_t materials = 0;  // materials and references to them inside a material list

    bool isMaterialList() const { return type == "MeshMaterialList"; }
    bool listDone() const { return rule >= (layout ? layout->ruleCount : 0) && listLeft == 0 && faceLeft == 0; }
};

// The value the library reads from a number where it wants a count or an index: its leading
// digits (a minus sign turns it into a huge one).
std::optional<uint64_t> unsignedValue(std::string_view token)
{
    if (token[0] == '-')
        return std::nullopt;
    uint64_t value = 0;
    for (const char c : token) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            break;
        value = std::min(value * 10 + uint64_t(c - '0'), kCountCeiling);
    }
    return value;
}

// Reads the tokens as the mesh library does: they end at white space and at the delimiters
// ; , { }, which are tokens of their own, and at the start of a token "//" and "#" begin a
// comment that runs to the end of the line. What the library might read another way than this
// scan is refused, so that every list it sizes and every face it builds has been looked at:
// - an object is a known kind, its name (if any) a word, then "{"; a reference is "{", a name
//   and "}" after a separator or an object; no word stands anywhere else;
// - a template runs to its first "}", as the library skips it;
// - numbers stand only inside objects; a quoted name only inside a texture file name, closed
//   on its line, without a brace or a comment mark;
// - after a material list's indices only its materials, references and semicolons follow (the
//   library skips an object behind anything else, and then faces name materials not there).
class Scanner {
public:
    explicit Scanner(std::string_view text) : m_text(text) {}

    platform::Status run()
    {
        size_t i = kHeaderSize;
        while (i < m_text.size()) {
            if (std::isspace(static_cast<unsigned char>(m_text[i]))) {
                ++i;
                continue;
            }
            if (m_text[i] == '#' || startsComment(i)) {
                while (i < m_text.size() && m_text[i] != '\n')
                    ++i;
                continue;
            }
            const std::optional<Token> token = next(i);
            if (!token)
                return platform::fail("a quoted name that is not closed on its line or holds a brace or comment mark");
            if (platform::Status s = take(*token); !s)
                return s;
            m_previous = token->kind;
        }
        if (!m_header.empty())
            return platform::fail("a word that starts no object: " + std::string(m_header.front()));
        return {};
    }

private:
    bool startsComment(size_t i) const { return m_text[i] == '/' && i + 1 < m_text.size() && m_text[i + 1] == '/'; }

    bool endsWord(size_t i) const
    {
        const char c = m_text[i];
        return std::isspace(static_cast<unsigned char>(c)) || c == ';' || c == ',' || c == '{' || c == '}';
    }

    std::optional<Token> next(size_t& i) const
    {
        const size_t start = i;
        const char c = m_text[i];
        if (c == ';' || c == ',' || c == '{' || c == '}') {
            ++i;
            const TokenKind kind = c == ';'   ? TokenKind::Semicolon
                                   : c == ',' ? TokenKind::Comma
                                   : c == '{' ? TokenKind::Open
                                              : TokenKind::Close;
            return Token{kind, m_text.substr(start, 1), i};
        }
        if (c == '"' && !m_inTemplate) {
            for (++i; i < m_text.size(); ++i) {
                const char s = m_text[i];
                if (s == '"')
                    return Token{TokenKind::String, m_text.substr(start, ++i - start), i};
                if (s == '\n' || s == '{' || s == '}' || s == '#' || startsComment(i))
                    return std::nullopt;
            }
            return std::nullopt;
        }
        while (i < m_text.size() && !endsWord(i))
            ++i;
        const std::string_view text = m_text.substr(start, i - start);
        const auto digit = [&](size_t at) { return at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); };
        TokenKind kind = TokenKind::Other;
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_')
            kind = TokenKind::Word;
        else if (digit(0) || ((c == '-' || c == '+' || c == '.') && digit(1)))
            kind = TokenKind::Number;
        return Token{kind, text, i};
    }

    platform::Status take(const Token& token)
    {
        if (m_inTemplate) {
            m_inTemplate = token.kind != TokenKind::Close;
            return {};
        }
        OpenObject* top = m_open.empty() ? nullptr : &m_open.back();
        if (top && !top->layout && top->type.empty())
            return inReference(*top, token);
        if (token.kind == TokenKind::Word) {
            if (m_header.size() == 2)
                return platform::fail("a word that starts no object: " + std::string(m_header.front()));
            m_header.push_back(token.text);
            return {};
        }
        if (token.kind == TokenKind::Open)
            return open();
        if (!m_header.empty())
            return platform::fail("a word that starts no object: " + std::string(m_header.front()));
        switch (token.kind) {
        case TokenKind::Close:
            if (top) {
                if (platform::Status s = close(*top); !s)
                    return s;
                m_open.pop_back();
            }
            return {};
        case TokenKind::Semicolon:
            return {};
        case TokenKind::Comma:
            if (top && top->isMaterialList() && top->listDone())
                return platform::fail("MeshMaterialList: a comma among its materials");
            return {};
        case TokenKind::Number:
            if (!top || top->type == "Frame")
                return platform::fail("a number outside the objects that hold numbers");
            return number(*top, token);
        case TokenKind::String:
            if (!top || (top->type != "TextureFilename" && top->type != "TextureFileName"))
                return platform::fail("a quoted name outside a texture file name");
            return {};
        default:
            return platform::fail("an unexpected token: " + std::string(token.text));
        }
    }

    platform::Status inReference(OpenObject& reference, const Token& token)
    {
        if (token.kind == TokenKind::Word && !reference.named) {
            reference.named = true;
            return {};
        }
        if (token.kind == TokenKind::Close && reference.named) {
            m_open.pop_back();
            return {};
        }
        return platform::fail("a reference that is not a name in braces");
    }

    platform::Status open()
    {
        if (!m_header.empty() && m_header.front() == "template") {
            m_header.clear();
            m_inTemplate = true;
            return {};
        }
        OpenObject object;
        OpenObject* parent = m_open.empty() ? nullptr : &m_open.back();
        if (m_header.empty()) {
            if (m_previous != TokenKind::Semicolon && m_previous != TokenKind::Close && m_previous != TokenKind::Open)
                return platform::fail("a reference where the library reads none");
        } else {
            object.type = m_header.front();
            if (!isGalleryObject(object.type))
                return platform::fail("an object of a kind no gallery mesh holds: " + std::string(object.type));
            object.layout = layoutOf(object.type);
            if (object.layout)
                object.rulePosition = object.layout->rules[0].base;
        }
        m_header.clear();
        if (parent && parent->isMaterialList()) {
            if (!parent->listDone())
                return platform::fail("MeshMaterialList: a material before its indices");
            if (object.type.empty() || object.type == "Material")
                ++parent->materials;
        }
        if (int(m_open.size()) >= kMaxNesting)
            return platform::fail("objects nested more than " + std::to_string(kMaxNesting) + " deep");
        m_open.push_back(object);
        return {};
    }

    // A material list gives every face a material by its place in the list, so the library
    // reads the materials the list declares: each one must be there.
    static platform::Status close(const OpenObject& object)
    {
        if (!object.isMaterialList() || object.rule == 0 || int64_t(object.counts[0]) == object.materials)
            return {};
        return platform::fail("MeshMaterialList declares " + std::to_string(object.counts[0]) + " materials and holds " +
                              std::to_string(object.materials));
    }

    platform::Status number(OpenObject& object, const Token& token)
    {
        const int64_t position = object.numbers++;
        if (!object.layout)
            return {};
        if (object.rule >= object.layout->ruleCount)
            return listNumber(object, token);
        if (position != object.rulePosition)
            return {};
        const CountRule& rule = object.layout->rules[size_t(object.rule)];
        const std::optional<uint64_t> value = unsignedValue(token.text);
        if (!value)
            return platform::fail(std::string(object.layout->type) + " declares a negative count");
        const uint64_t count = *value;
        const uint64_t left = m_text.size() - token.end;
        if (count * uint64_t(rule.numbersPerElement) * kCharactersPerNumber > left)
            return platform::fail(std::string(object.layout->type) + " declares " + std::to_string(count) +
                                  " elements where " + std::to_string(left) + " bytes follow");
        object.counts[size_t(object.rule)] = count;
        if (++object.rule < object.layout->ruleCount) {
            const CountRule& next = object.layout->rules[size_t(object.rule)];
            // Within the file's size: the earlier count passed the check above.
            object.rulePosition =
                next.base + (next.after >= 0 ? int64_t(next.stride) * int64_t(object.counts[size_t(next.after)]) : 0);
        } else if (object.layout->then != IndexList::None) {
            object.listLeft = count;
        }
        return {};
    }

    // The faces or indices after the counts: every index names an element that is there (the
    // library takes them as they stand).
    platform::Status listNumber(OpenObject& object, const Token& token)
    {
        const std::string type(object.layout->type);
        if (object.listDone()) {
            if (object.isMaterialList())
                return platform::fail(type + ": a number among its materials");
            return {};
        }
        const std::optional<uint64_t> value = unsignedValue(token.text);
        if (object.layout->then == IndexList::Faces && object.faceLeft == 0) {
            // A face's index count.
            --object.listLeft;
            if (!value || *value * kCharactersPerNumber > m_text.size() - token.end)
                return platform::fail(type + " declares a face of more indices than follow");
            if (*value == 0)
                return platform::fail(type + " declares a face without corners");
            object.faceLeft = *value;
            return {};
        }
        if (object.layout->then == IndexList::Faces)
            --object.faceLeft;
        else
            --object.listLeft;
        if (!value || *value >= object.counts[0])
            return platform::fail(type + " names element " + std::string(token.text) + " of " +
                                  std::to_string(object.counts[0]));
        return {};
    }

    std::string_view m_text;
    std::vector<OpenObject> m_open;
    std::vector<std::string_view> m_header;  // the words since the last token of another kind
    TokenKind m_previous = TokenKind::Semicolon;
    bool m_inTemplate = false;
};

}  // namespace

platform::Status check(std::string_view text)
{
    if (text.size() > kMaxMeshBytes)
        return platform::fail("a mesh file larger than " + std::to_string(kMaxMeshBytes) + " bytes");
    if (text.size() < kHeaderSize || text.substr(0, kMagic.size()) != kMagic)
        return platform::fail("not a mesh file");
    if (text.substr(8, kTextFormat.size()) != kTextFormat)
        return platform::fail("not a mesh file in text form");
    return Scanner(text).run();
}

}  // namespace xfilescan
