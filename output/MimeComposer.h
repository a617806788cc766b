#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Result.h"

namespace platform {
class ByteSink;
}

namespace output {

// A file sent with a message: read from the path, named by the title.
struct MimeAttachment {
    std::string path;
    std::string title;
};

// What a message holds before it is composed. Texts are UTF-8.
struct MimeMessage {
    std::vector<std::string> to;
    std::vector<std::string> cc;
    std::vector<std::string> bcc;  // written only when writeBcc is set (sendmail -t takes them out)
    std::string subject;
    std::string body;
    std::vector<MimeAttachment> attachments;
    int64_t date = 0;      // seconds since 1970 UTC
    std::string boundary;  // "" draws a fresh random one
    bool writeBcc = false;
    // Marks the message as a draft that mail programs open for sending ("X-Unsent: 1").
    bool draft = false;
};

enum class LineEnding { Lf, CrLf };

// Composes a standard Internet message of our own making: headers with RFC 2047 encoded words
// for texts that are not plain ASCII, folded at blanks (RFC 5322) so that no line passes 78
// characters where a blank allows it, the text quoted-printable, and with attachments a
// multipart/mixed body whose files are read from disk and written base64 as they are read,
// their names as RFC 2231 parameters. CR and LF never reach a header from a text.
//
//     output::MimeMessage m;
//     m.to = {"a@x.org"}; m.subject = "Trip"; m.body = "Hello";
//     m.attachments = {{"/home/u/KVT/_Export/IMG.jpg", "IMG.jpg"}};
//     m.date = now;
//     platform::Status s = output::composeMessage(m, sink, output::LineEnding::CrLf);
//
// Fails when an attachment cannot be read whole, a header holds a word longer than a mail
// line may be (998 characters), or the sink refuses bytes.
platform::Status composeMessage(const MimeMessage& message, platform::ByteSink& out, LineEnding ending);

namespace mime {

// A header's text with CR, LF and the other control characters but tab taken out.
std::string headerSafe(const std::string& text);
// A whole header ("Name: value", perhaps folded already) folded at its blanks so that each line
// keeps within 78 characters where a blank allows it. Fails when a stretch without a blank
// would make a line longer than the 998 characters the standard allows.
platform::Result<std::string> foldHeader(const std::string& header, const char* eol);
// Whether a text (a recipient, say) holds a stretch without a blank too long for any header line.
bool tooLongForAHeader(const std::string& text);
// The text as one header value: as it is when it is short printable ASCII, otherwise as
// "=?UTF-8?B?...?=" words of at most 75 characters, folded onto continuation lines, never
// splitting a UTF-8 sequence. used is how many characters of the first line the header's name
// already takes; eol is the message's line ending; force encodes even plain text.
std::string encodeHeaderText(const std::string& text, size_t used, const char* eol, bool force = false);
// Quoted-printable (RFC 2045) of a text whose line breaks (CR LF, CR or LF) become hard breaks
// of the given ending; lines of at most 76 characters.
std::string quotedPrintable(const std::string& text, const char* eol);
// A parameter carrying a file name: name="plain" for short printable ASCII, otherwise the
// RFC 2231 form name*=UTF-8''%.. split into numbered sections of at most 50 characters.
std::string fileNameParameter(const std::string& parameter, const std::string& value, const char* eol);
// "Mon, 05 Jan 2004 12:00:00 +0000".
std::string dateText(int64_t seconds);
// A boundary that no encoded part can contain: it starts "=_", which neither base64 nor
// quoted-printable output ever holds.
std::string randomBoundary();
// The media type sent for a file, by its extension.
std::string contentTypeFor(const std::string& fileName);

}  // namespace mime

}  // namespace output
