/*
 * Writes a mail message as MIME text into a byte sink. It writes dated and addressed headers, then
 * a quoted-printable text part, and, when there are attachments, a multipart/mixed body with each
 * file streamed in as base64. composeMessage drives a Writer that folds every header and stops at
 * the first failed write, keeping the reason. The mime helpers keep header text within line
 * limits, drop control bytes from typed text, encode non-ASCII words and file names, and choose a
 * boundary and each attachment's content type. Every line break is LF or CRLF, as the caller asks.
 */
#include "output/MimeComposer.h"

#include <algorithm>
#include <ctime>
#include <random>
#include <string_view>

#include "platform/AsciiCase.h"
#include "platform/ByteStream.h"
#include "platform/FileHandle.h"

namespace output {

namespace {

// Body lines and encoded header words are kept within 76 characters.
constexpr size_t kMaxLine = 76;
// RFC 5322: header lines fold at blanks to keep within 78 characters where they can, and no
// line of a message may pass 998.
constexpr size_t kFoldAt = 78;
constexpr size_t kMaxMessageLine = 998;
// Bytes of a file base64 encodes into one 76-character line.
constexpr size_t kBytesPerLine = 57;
// An encoded word's text: "=?UTF-8?B?" + at most 60 base64 characters + "?=" stays within 75.
constexpr size_t kBytesPerWord = 45;
// The longest quoted value of a file-name parameter, and of each numbered section of an encoded
// one: with the parameter's name and its folding they stay within a line.
constexpr size_t kMaxParameterText = 60;
constexpr size_t kMaxParameterSection = 50;

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kHex[] = "0123456789ABCDEF";

const char* eolOf(LineEnding ending) { return ending == LineEnding::CrLf ? "\r\n" : "\n"; }

// Each group of three bytes becomes four characters. A tail of one byte gives two characters and
// "==", and a tail of two bytes gives three characters and "=".
std::string base64(const unsigned char* data, size_t size)
{
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const uint32_t v = uint32_t(data[i]) << 16 | uint32_t(data[i + 1]) << 8 | data[i + 2];
        out += kBase64Alphabet[v >> 18 & 63];
        out += kBase64Alphabet[v >> 12 & 63];
        out += kBase64Alphabet[v >> 6 & 63];
        out += kBase64Alphabet[v & 63];
    }
    if (const size_t rest = size - i; rest > 0) {
        const uint32_t v = uint32_t(data[i]) << 16 | (rest > 1 ? uint32_t(data[i + 1]) << 8 : 0);
        out += kBase64Alphabet[v >> 18 & 63];
        out += kBase64Alphabet[v >> 12 & 63];
        out += rest > 1 ? kBase64Alphabet[v >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

// Tab and bytes of 0x80 and above count as not plain, so UTF-8 text always takes the encoded path.
bool isPlainAscii(const std::string& text)
{
    for (unsigned char c : text) {
        if (c < 0x20 || c > 0x7E)
            return false;
    }
    return true;
}

// The number of bytes, at most limit, that end on a UTF-8 character boundary.
size_t wholeCharacters(std::string_view text, size_t limit)
{
    if (text.size() <= limit)
        return text.size();
    size_t n = limit;
    // Backs off over continuation bytes from the first byte left out. Example: limit 45 with
    // text[45] the second byte of a two-byte character gives 44, keeping that character whole for
    // the next piece.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return n > 0 ? n : limit;  // not UTF-8 at all: cut anywhere rather than stall
}

// An address as it goes into a header: "Name <addr>" keeps its address as typed and gets its
// name quoted or encoded; anything else stays as typed.
std::string headerAddress(const std::string& typed, const char* eol)
{
    const std::string text = mime::headerSafe(typed);
    const size_t open = text.rfind('<');
    // A bare "<addr>" (open is 0) or text not ending in '>' goes in as typed.
    if (open == std::string::npos || open == 0 || text.back() != '>')
        return text;
    std::string name = text.substr(0, open);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
        name.pop_back();
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        return text;  // quoted already
    const std::string address = text.substr(open);
    // A name holding non-ASCII bytes or a tab is forced into encoded words, counted as starting
    // four columns in.
    if (!isPlainAscii(name))
        return mime::encodeHeaderText(name, 4, eol, true) + " " + address;
    // Example: Ann Lee <ann@x> becomes "Ann Lee" <ann@x>, with any quote or backslash in the name
    // escaped.
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\" " + address;
}

// Writes into the sink with a sticky failure: once a write or a fold fails, later calls write
// nothing and status reports the failure.
class Writer {
public:
    Writer(platform::ByteSink& sink, LineEnding ending) : m_sink(sink), m_eol(eolOf(ending)) {}

    bool ok() const { return m_ok; }
    const char* eol() const { return m_eol; }
    // What went wrong first, once something did.
    platform::Status status() const
    {
        if (m_ok)
            return {};
        // A failed sink write leaves no error text, so a general one is reported.
        return platform::fail(m_error.empty() ? "the message could not be written" : m_error);
    }
    void text(std::string_view s)
    {
        if (m_ok && !s.empty())
            m_ok = m_sink.writeBytes(s.data(), s.size());
    }
    void line(std::string_view s)
    {
        text(s);
        text(m_eol);
    }
    void header(const std::string& name, const std::string& value)
    {
        // The value may already hold line breaks from encoded words; foldHeader keeps them and
        // folds any piece still too long.
        platform::Result<std::string> folded = mime::foldHeader(name + ": " + value, m_eol);
        if (!folded) {
            // Only the first error is kept.
            if (m_ok)
                m_error = folded.error();
            m_ok = false;
            return;
        }
        line(*folded);
    }
    void addressHeader(const std::string& name, const std::vector<std::string>& addresses)
    {
        if (addresses.empty())
            return;
        std::string value;
        // Counts the columns of the current line, starting after "Name: ". Example for To: with
        // two 40-character addresses: 4+40=44, the comma makes 45, and 45+1+40=86 passes 76, so
        // the second address goes on a folded line.
        size_t lineLength = name.size() + 2;
        for (size_t i = 0; i < addresses.size(); ++i) {
            const std::string address = headerAddress(addresses[i], m_eol);
            if (i > 0) {
                value += ",";
                ++lineLength;
                if (lineLength + 1 + address.size() > kMaxLine) {
                    value += m_eol;
                    lineLength = 0;
                }
                value += " ";
                ++lineLength;
            }
            value += address;
            lineLength += address.size();
        }
        header(name, value);
    }

private:
    platform::ByteSink& m_sink;
    const char* m_eol;
    bool m_ok = true;
    std::string m_error;
};

// Streams the file in blocks so that no whole file is held in memory; the base64 lines go straight
// out through the Writer.
platform::Status writeAttachmentBody(Writer& out, const std::string& path)
{
    platform::Result<platform::FileHandle> file = platform::openForReading(path);
    if (!file)
        return platform::fail("cannot read " + path + ": " + file.error());
    const int64_t expected = file->size();
    // A block holds 1024 lines of 57 bytes, so only the file's last line can be short and carry
    // padding.
    std::vector<unsigned char> block(kBytesPerLine * 1024);
    int64_t total = 0;
    for (;;) {
        const size_t got = file->read(block.data(), block.size());
        total += int64_t(got);
        for (size_t at = 0; at < got; at += kBytesPerLine)
            out.line(base64(block.data() + at, std::min(kBytesPerLine, got - at)));
        // Checked once per block: because the failure is sticky, the lines after a failed write
        // add nothing.
        if (!out.ok())
            return platform::fail("the message could not be written");
        // A short read ends the loop and is taken as the end of the file.
        if (got < block.size())
            break;
    }
    // A file cut short (or grown) while it was read would arrive as something else.
    if (expected >= 0 && total != expected)
        return platform::fail(path + " changed while it was read");
    return {};
}

std::string partHeadersForText(const char* eol)
{
    // Both text-part headers are in one string; line() ends the second one.
    return std::string("Content-Type: text/plain; charset=UTF-8") + eol + "Content-Transfer-Encoding: quoted-printable";
}

}  // namespace

namespace mime {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Where a line too long may fold: before a blank that is neither part of the line's leading
// blanks nor followed by blanks alone (RFC 5322 forbids a folded line of blanks only). The last
// such place within kFoldAt, else the first one past it; npos when the line has none.
size_t foldPlace(std::string_view line)
{
    const size_t first = line.find_first_not_of(" \t");
    const size_t last = line.find_last_not_of(" \t");
    if (first == std::string_view::npos)
        return std::string_view::npos;
    auto allowed = [&](size_t i) { return i > first && i <= last && isBlank(line[i]); };
    // Searches back from column 78 (or the line's end) for an allowed blank, then forward past 78.
    // Example: a 100-character line with blanks at 50 and 90 folds at 50.
    for (size_t i = std::min(kFoldAt, line.size() - 1); i > first; --i) {
        if (allowed(i))
            return i;
    }
    for (size_t i = kFoldAt + 1; i <= last; ++i) {
        if (allowed(i))
            return i;
    }
    return std::string_view::npos;
}

}  // namespace

// Takes the header one piece at a time between its existing breaks and folds each piece longer
// than 78 at foldPlace. It fails when any piece left over passes 998.
platform::Result<std::string> foldHeader(const std::string& header, const char* eol)
{
    const std::string_view lineEnd(eol);
    const std::string name = header.substr(0, header.find(':'));
    std::string out;
    auto put = [&](std::string_view piece) -> bool {
        if (piece.size() > kMaxMessageLine)
            return false;
        out.append(piece);
        return true;
    };
    size_t start = 0;
    for (;;) {
        size_t end = header.find(lineEnd, start);
        const bool last = end == std::string::npos;
        if (last)
            end = header.size();
        std::string_view line(header.data() + start, end - start);
        // Folding stops when no fold place is left or a piece is too long; the put below then
        // decides.
        while (line.size() > kFoldAt) {
            const size_t at = foldPlace(line);
            if (at == std::string_view::npos)
                break;
            if (!put(line.substr(0, at)))
                break;
            out += eol;
            // The blank stays at the head of the continuation line, which is what marks it as
            // folded.
            line.remove_prefix(at);
        }
        if (!put(line))
            return platform::fail("a word in the " + name + " header is longer than the " +
                                  std::to_string(kMaxMessageLine) + " characters a mail line may hold");
        if (last)
            return out;
        out += eol;
        start = end + lineEnd.size();
    }
}

// True when a run of non-blank characters passes 996, the longest word that still fits a
// 998-character line together with the blank before it and the comma after it.
bool tooLongForAHeader(const std::string& text)
{
    // A word goes on a folded line of its own: a blank before it, a comma after it.
    constexpr size_t kLongestWord = kMaxMessageLine - 2;
    size_t run = 0;
    for (char c : text) {
        run = isBlank(c) ? 0 : run + 1;
        if (run > kLongestWord)
            return true;
    }
    return false;
}

std::string headerSafe(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Drops CR, LF, the other control bytes and DEL, so that typed text can neither end a
        // header line nor start a new one; tab and UTF-8 bytes stay.
        if ((u < 0x20 && c != '\t') || u == 0x7F)
            continue;
        out += c;
    }
    return out;
}

std::string encodeHeaderText(const std::string& text, size_t used, const char* eol, bool force)
{
    const std::string clean = headerSafe(text);
    // Unforced plain ASCII goes in as is when it fits after `used` columns and holds no "=?" that
    // a reader would take for an encoded word.
    if (!force && isPlainAscii(clean) && clean.find("=?") == std::string::npos && used + clean.size() <= kMaxLine)
        return clean;
    std::string out;
    std::string_view rest(clean);
    // The first word shares its line with the header's name; later ones start a folded line.
    size_t lineUsed = used;
    while (!rest.empty()) {
        // The 12 columns are the word's "=?UTF-8?B?" and "?=". Example after "Subject: " (used 9):
        // room is 55 and the budget 39 bytes; later words start after one blank, so room is 63 and
        // the budget 45 bytes.
        const size_t room = kMaxLine > lineUsed + 12 ? kMaxLine - lineUsed - 12 : 4;
        const size_t budget = std::max<size_t>(3, std::min(kBytesPerWord, room / 4 * 3));
        // Cut on a character boundary so that each word decodes on its own.
        const size_t take = wholeCharacters(rest, budget);
        if (!out.empty())
            out += std::string(eol) + " ";
        out += "=?UTF-8?B?" + base64(reinterpret_cast<const unsigned char*>(rest.data()), take) + "?=";
        rest.remove_prefix(take);
        lineUsed = 1;
    }
    return out;
}

// Breaks the text at each CRLF, CR or LF and writes the caller's eol instead. A line past 75
// characters gets soft breaks ending in "=", so no output line passes 76.
std::string quotedPrintable(const std::string& text, const char* eol)
{
    std::string out;
    std::string lineOut;
    auto flushSoft = [&] {
        out += lineOut + "=" + eol;
        lineOut.clear();
    };
    auto put = [&](const std::string& piece) {
        if (lineOut.size() + piece.size() > kMaxLine - 1)
            flushSoft();
        lineOut += piece;
    };
    auto encoded = [](unsigned char c) {
        return std::string{'=', kHex[c >> 4], kHex[c & 15]};
    };
    // One line of the text (without its break) at a time.
    size_t start = 0;
    // The <= lets a break at the very end of the text give a final empty line, so that break is
    // kept.
    while (start <= text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        const bool last = end == std::string::npos;
        if (last)
            end = text.size();
        const std::string_view lineIn(text.data() + start, end - start);
        for (size_t i = 0; i < lineIn.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(lineIn[i]);
            const bool atEnd = i + 1 == lineIn.size();
            // A leading dot or "From " is encoded, so that no mail system that changes such lines
            // can touch the text.
            const bool guarded = i == 0 && (c == '.' || lineIn.substr(0, 5) == "From ");
            // A blank is written as is, except as the line's last byte, where it becomes =20 or
            // =09 so that trailing blanks are not lost in transport.
            if ((c == ' ' || c == '\t') && !atEnd)
                put(std::string(1, char(c)));
            else if (c >= 33 && c <= 126 && c != '=' && !guarded)
                put(std::string(1, char(c)));
            else
                put(encoded(c));
        }
        if (last)
            break;
        out += lineOut + eol;
        lineOut.clear();
        // A CRLF pair counts as one break, as does a lone CR or LF.
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    // The last line gets no break.
    out += lineOut;
    return out;
}

// A plain ASCII name of at most 60 quoted characters goes in as parameter="..."; any other name
// goes in percent-encoded UTF-8 form.
std::string fileNameParameter(const std::string& parameter, const std::string& value, const char* eol)
{
    const std::string clean = headerSafe(value);
    if (isPlainAscii(clean)) {
        std::string quoted;
        for (char c : clean) {
            if (c == '"' || c == '\\')
                quoted += '\\';
            quoted += c;
        }
        if (quoted.size() <= kMaxParameterText)
            return parameter + "=\"" + quoted + "\"";
    }
    // RFC 2231: every byte outside the unreserved set as %XX, in sections that never split a
    // %XX triple.
    std::vector<std::string> sections(1);
    for (unsigned char c : clean) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~';
        const std::string piece = plain ? std::string(1, char(c)) : std::string{'%', kHex[c >> 4], kHex[c & 15]};
        // A new section starts before a piece would pass 50 characters, so no %XX triple is ever
        // split.
        if (sections.back().size() + piece.size() > kMaxParameterSection)
            sections.emplace_back();
        sections.back() += piece;
    }
    // One section needs no number (name*=UTF-8''...); more sections give name*0*=UTF-8''...,
    // name*1*=..., each on a folded line.
    if (sections.size() == 1)
        return parameter + "*=UTF-8''" + sections[0];
    std::string out;
    for (size_t i = 0; i < sections.size(); ++i) {
        if (i > 0)
            out += std::string(";") + eol + " ";
        out += parameter + "*" + std::to_string(i) + "*=" + (i == 0 ? "UTF-8''" : "") + sections[i];
    }
    return out;
}

std::string dateText(int64_t seconds)
{
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t t = std::time_t(seconds);
    std::tm parts{};
    // A failed conversion falls back to an all-zero tm, so every field the format reads is set.
    if (!gmtime_r(&t, &parts))
        parts = std::tm{};
    char text[64];
    // The % 7 and % 12 keep the table indexes in range whatever the tm holds; the time is always
    // written in UTC as +0000.
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", kDays[parts.tm_wday % 7], parts.tm_mday,
                  kMonths[parts.tm_mon % 12], parts.tm_year + 1900, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

std::string randomBoundary()
{
    std::random_device source;
    // In quoted-printable text "=" is followed only by hex digits or a line break, so the "=_"
    // prefix cannot appear in the text part. The 8 draws add 32 hex digits, from the low 16 bits
    // of each draw.
    std::string out = "=_qv_";
    for (int i = 0; i < 8; ++i) {
        const uint32_t v = source();
        for (int nibble = 0; nibble < 4; ++nibble)
            out += kHex[v >> (nibble * 4) & 15];
    }
    return out;
}

std::string contentTypeFor(const std::string& fileName)
{
    static constexpr struct {
        const char* extension;
        const char* type;
    } kTypes[] = {
        {".jpg", "image/jpeg"},  {".jpeg", "image/jpeg"}, {".png", "image/png"},       {".gif", "image/gif"},
        {".bmp", "image/bmp"},   {".tif", "image/tiff"},  {".tiff", "image/tiff"},     {".avi", "video/x-msvideo"},
        {".mpg", "video/mpeg"},  {".mpeg", "video/mpeg"}, {".wmv", "video/x-ms-wmv"},  {".mp4", "video/mp4"},
        {".mov", "video/quicktime"},
    };
    // Matches the last extension without regard to case; an unknown or missing extension gives
    // application/octet-stream.
    const size_t dot = fileName.rfind('.');
    if (dot != std::string::npos) {
        const std::string extension = fileName.substr(dot);
        for (const auto& known : kTypes) {
            if (platform::equalNoCase(extension, known.extension))
                return known.type;
        }
    }
    return "application/octet-stream";
}

}  // namespace mime

platform::Status composeMessage(const MimeMessage& message, platform::ByteSink& sink, LineEnding ending)
{
    Writer out(sink, ending);
    const char* eol = out.eol();
    out.header("Date", mime::dateText(message.date));
    out.addressHeader("To", message.to);
    out.addressHeader("Cc", message.cc);
    // Bcc addresses appear in the text only when writeBcc is set.
    if (message.writeBcc)
        out.addressHeader("Bcc", message.bcc);
    // 9 is the width of "Subject: ".
    out.header("Subject", mime::encodeHeaderText(message.subject, 9, eol));
    out.header("MIME-Version", "1.0");
    out.header("X-Mailer", "Quorvane");
    if (message.draft)
        out.header("X-Unsent", "1");
    // A header failure stops here, before any part of the body is written.
    if (!out.ok())
        return out.status();
    // The body is encoded once and used by both layouts below.
    const std::string body = mime::quotedPrintable(message.body, eol);

    if (message.attachments.empty()) {
        out.line(partHeadersForText(eol));
        out.line("");
        out.line(body);
        return out.status();
    }

    // A boundary set on the message is used as given; otherwise a random one is made.
    const std::string boundary = message.boundary.empty() ? mime::randomBoundary() : message.boundary;
    out.header("Content-Type", "multipart/mixed; boundary=\"" + boundary + "\"");
    out.line("");
    out.line("This is a message in MIME format.");
    out.line("--" + boundary);
    out.line(partHeadersForText(eol));
    out.line("");
    out.line(body);
    for (const MimeAttachment& attachment : message.attachments) {
        const std::string type = mime::contentTypeFor(attachment.title);
        out.line("--" + boundary);
        // Each name on a line of its own: a long one fills its sections up to the line's limit.
        out.line("Content-Type: " + type + ";" + eol + " " + mime::fileNameParameter("name", attachment.title, eol));
        out.line("Content-Transfer-Encoding: base64");
        out.line(std::string("Content-Disposition: attachment;") + eol + " " +
                 mime::fileNameParameter("filename", attachment.title, eol));
        out.line("");
        // A file that cannot be read, or that changes while it is read, ends the message with that
        // error; whatever was already written stays in the sink.
        if (platform::Status written = writeAttachmentBody(out, attachment.path); !written)
            return written;
    }
    // The closing delimiter, with its trailing "--", ends the multipart body.
    out.line("--" + boundary + "--");
    return out.status();
}

}  // namespace output
