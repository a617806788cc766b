// The composed message read back by Python's email package: texts decoded as written, every
// attachment's bytes intact under its name, nothing the parser calls a defect, no line past the
// standard's length.

#include "OutputFixtures.h"

#include <algorithm>

#include "output/MimeComposer.h"
#include "platform/ByteStream.h"

namespace outputtests {
namespace {

using output::LineEnding;

// Builds 700 rounds of 256 bytes, 179,200 in all. Because 7 is odd, b * 7 modulo 256 visits every
// value once per round, so each round holds all 256 byte values, shifted by the round number. For
// example, round 1 starts 1, 8, 15.
std::string allByteValues()
{
    std::string bytes;
    for (int round = 0; round < 700; ++round) {
        for (int b = 0; b < 256; ++b)
            bytes += char((b * 7 + round) & 0xFF);
    }
    return bytes;
}

// The text as Python gives it, with LF line ends and without the line end that closes the part.
std::string parsedText(const QJsonObject& mail)
{
    std::string t = text(mail["text"]);
    // Erases only the CR of each CR LF. The search resumes at the same index because the LF has
    // moved into the erased byte's place.
    for (size_t at = t.find("\r\n"); at != std::string::npos; at = t.find("\r\n", at))
        t.erase(at, 1);
    // Drops one LF only, so blank lines inside the text survive.
    if (!t.empty() && t.back() == '\n')
        t.pop_back();
    return t;
}

class MimeTest : public OutputTest {
protected:
    // Composes into memory and expects success. It saves the bytes under a new numbered name in
    // the test folder and returns that path, which parseMail reads.
    std::string compose(const output::MimeMessage& message, LineEnding ending)
    {
        platform::MemorySink sink;
        const platform::Status status = output::composeMessage(message, sink, ending);
        // The error text is read only when the status failed.
        EXPECT_TRUE(status.ok()) << (status.ok() ? "" : status.error());
        const std::string path = folder + "/composed-" + std::to_string(++m_count) + ".eml";
        testsupport::writeFile(path, std::string(sink.bytes().begin(), sink.bytes().end()));
        return path;
    }

private:
    // Counts compose calls, so a test that composes twice, once per line ending, keeps both files
    // apart.
    int m_count = 0;
};

TEST_F(MimeTest, MessageWithAttachmentsParsesBackIntactWithEitherLineEnding)
{
    const std::string binary = allByteValues();  // 179,200 bytes: many base64 lines and a short last one
    // Holds a CR LF, a line of one dot, a line starting "From " and a control byte. These are
    // contents a text transfer could alter, so only base64 brings them back with the same size and
    // hash.
    const std::string odd = "x\r\n.\r\nFrom here\x01";
    testsupport::writeFile(folder + "/a.qvr", binary);
    testsupport::writeFile(folder + "/b.jpg", odd);
    // An empty file must still arrive as an attachment, of size 0.
    testsupport::writeFile(folder + "/empty.jpg", "");

    output::MimeMessage m;
    // The second address has a non-ASCII display name. The third has a comma inside its name,
    // which must not split it into two addresses, so the parsed list stays at 3.
    m.to = {"a@x.org", "Zoë Doe <zoe@y.org>", "Doe, John <john@z.org>"};
    m.cc = {"c@x.org"};
    m.bcc = {"hidden@x.org"};
    // With this set, the Bcc header is written and read back with its one address.
    m.writeBcc = true;
    m.subject = "Urlaub in Köln – Bilder vom Strand, dem Dom und dem Rhein, alle in einer Schau";
    const std::string longLine(200, 'w');
    // The body mixes several cases quoted-printable has to handle: a 200-character line that needs
    // soft breaks, trailing blanks, a lone dot line, a "From " line, one CR LF, literal equals
    // signs and runs of empty lines.
    m.body = "Hallo, schöne Grüße!\n" + longLine + "\nends in blanks   \n.\nFrom the beach\r\n=equals=\n\n\nfooter";
    m.attachments = {{folder + "/a.qvr", "slideshow.qvr"},
                     {folder + "/b.jpg", "Übersicht vom Strand und vom Dom an einem sehr langen Tag im Sommer.jpg"},
                     {folder + "/empty.jpg", "with \"quotes\" and \\.jpg"}};
    // Seconds since the Unix epoch. They come back as the Date header in UTC, hence +0000.
    m.date = 1073304000;
    // A fixed boundary keeps the composed bytes the same from run to run.
    m.boundary = "=_qv_test";

    for (LineEnding ending : {LineEnding::CrLf, LineEnding::Lf}) {
        SCOPED_TRACE(ending == LineEnding::CrLf ? "CR LF" : "LF");
        const QJsonObject mail = parseMail(compose(m, ending));
        EXPECT_EQ(text(mail["subject"]), m.subject);
        const QJsonArray to = mail["to"].toArray();
        const QJsonArray cc = mail["cc"].toArray();
        const QJsonArray bcc = mail["bcc"].toArray();
        ASSERT_EQ(to.size(), 3);
        ASSERT_EQ(cc.size(), 1);
        ASSERT_EQ(bcc.size(), 1);
        // Only the address part is compared, not the display name.
        EXPECT_EQ(text(to[1]), "zoe@y.org");
        EXPECT_EQ(text(to[2]), "john@z.org");
        EXPECT_EQ(text(cc[0]), "c@x.org");
        EXPECT_EQ(text(bcc[0]), "hidden@x.org");
        EXPECT_EQ(text(mail["date"]), "Mon, 05 Jan 2004 12:00:00 +0000");
        EXPECT_EQ(text(mail["type"]), "multipart/mixed");
        EXPECT_EQ(text(mail["textTransfer"]), "quoted-printable");
        std::string expected = m.body;
        // The body has exactly one CR LF. parsedText strips CRs, so the expected text carries an
        // LF in its place.
        expected.replace(expected.find("\r\n"), 2, "\n");
        EXPECT_EQ(parsedText(mail), expected);
        const QJsonArray files = mail["attachments"].toArray();
        ASSERT_EQ(files.size(), 3);
        // These are in the same order as m.attachments, so index i pairs each title with its
        // bytes.
        const std::string contents[] = {binary, odd, ""};
        for (int i = 0; i < 3; ++i) {
            const QJsonObject file = files[i].toObject();
            EXPECT_EQ(text(file["filename"]), m.attachments[size_t(i)].title);
            EXPECT_EQ(text(file["transfer"]), "base64");
            EXPECT_EQ(file["size"].toInt(), int(contents[i].size()));
            EXPECT_EQ(text(file["sha256"]), sha256(contents[i]));
        }
        EXPECT_EQ(text(files[0].toObject()["type"]), "application/octet-stream");
        EXPECT_EQ(text(files[1].toObject()["type"]), "image/jpeg");
        EXPECT_TRUE(mail["defects"].toArray().isEmpty()) << QJsonDocument(mail["defects"].toArray()).toJson().toStdString();
        EXPECT_LE(mail["longestLine"].toInt(), 78);
    }
}

// With no attachments, the message is a single text/plain body rather than a multipart one.
TEST_F(MimeTest, PlainTextMessageHasNoParts)
{
    output::MimeMessage m;
    m.to = {"a@x.org"};
    m.subject = "Plain";
    m.body = "Just text";
    const QJsonObject mail = parseMail(compose(m, LineEnding::CrLf));
    EXPECT_EQ(text(mail["type"]), "text/plain");
    EXPECT_EQ(parsedText(mail), "Just text");
    EXPECT_TRUE(mail["attachments"].toArray().isEmpty());
    EXPECT_TRUE(mail["bcc"].toArray().isEmpty());
}

TEST_F(MimeTest, LineBreaksInTextsNeverMakeHeaders)
{
    output::MimeMessage m;
    m.to = {"a@x.org\r\nBcc: evil@x.org"};
    m.subject = "Hi\r\nBcc: evil@x.org\nX-Evil: 1";
    m.body = "text";
    platform::MemorySink sink;
    // Composing succeeds: the line breaks are dropped, not refused.
    ASSERT_TRUE(output::composeMessage(m, sink, LineEnding::CrLf).ok());
    const std::string message(sink.bytes().begin(), sink.bytes().end());
    // This searches for CR LF because the message was composed with CrLf line ends.
    EXPECT_EQ(message.find("\r\nBcc:"), std::string::npos) << message;
    EXPECT_EQ(message.find("\r\nX-Evil"), std::string::npos) << message;
    const QJsonObject mail = parseMail(compose(m, LineEnding::CrLf));
    EXPECT_TRUE(mail["bcc"].toArray().isEmpty());
    // CR and LF are removed outright with no blank put in their place, as "HiBcc" shows.
    EXPECT_EQ(text(mail["subject"]), "HiBcc: evil@x.orgX-Evil: 1");
}

TEST_F(MimeTest, MissingOrUnreadableAttachmentFailsTheMessage)
{
    output::MimeMessage m;
    m.to = {"a@x.org"};
    m.attachments = {{folder + "/gone.jpg", "gone.jpg"}};
    platform::MemorySink sink;
    // An attachment path that does not exist makes the whole compose fail.
    EXPECT_FALSE(output::composeMessage(m, sink, LineEnding::CrLf).ok());
}

// A recipient line of 60,000 characters (names separated by commas on one line of the field), a
// long quoted name and a long subject: every header folds at its blanks, no line passes 78
// characters, and every recipient arrives.
TEST_F(MimeTest, LongHeadersAreFoldedAtTheirBlanks)
{
    std::string typed;
    std::vector<std::string> expected;
    // Appends addresses until the comma-separated text reaches 60,000 characters. expected keeps
    // each one in order.
    while (typed.size() < 60000) {
        expected.push_back("friend" + std::to_string(expected.size()) + "@example.org");
        typed += (typed.empty() ? "" : ", ") + expected.back();
    }
    output::MimeMessage m;
    // A single To entry holds every typed address. The parsed count must equal expected, so the
    // composer splits it at its commas. The long display name must also fold.
    m.to = {typed, "A Very Long Display Name Of Somebody Who Likes Long Names Very Much Indeed <long@x.org>"};
    expected.push_back("long@x.org");
    m.cc = {"c@x.org"};
    // The words are 30 and 60 characters long, so each fits a line only when folding breaks at the
    // blanks.
    m.subject = std::string(30, 's') + " " + std::string(60, 't') + " end";
    m.body = "text";

    for (LineEnding ending : {LineEnding::CrLf, LineEnding::Lf}) {
        SCOPED_TRACE(ending == LineEnding::CrLf ? "CR LF" : "LF");
        const QJsonObject mail = parseMail(compose(m, ending));
        const QJsonArray to = mail["to"].toArray();
        ASSERT_EQ(size_t(to.size()), expected.size());
        // Samples every 997th address instead of checking thousands. The last address is checked
        // separately below.
        for (size_t i = 0; i < expected.size(); i += 997)
            EXPECT_EQ(text(to[int(i)]), expected[i]) << i;
        EXPECT_EQ(text(to[int(expected.size() - 1)]), "long@x.org");
        const QJsonArray cc = mail["cc"].toArray();
        ASSERT_EQ(cc.size(), 1);
        EXPECT_EQ(text(cc[0]), "c@x.org");
        EXPECT_EQ(text(mail["subject"]), m.subject);
        EXPECT_TRUE(mail["defects"].toArray().isEmpty()) << QJsonDocument(mail["defects"].toArray()).toJson().toStdString();
        EXPECT_LE(mail["longestLine"].toInt(), 78);
    }
}

// A word no blank breaks cannot be folded: a mail line may not pass 998 characters, so the
// message is refused rather than written with a longer one.
TEST_F(MimeTest, AHeaderWordLongerThanAMailLineFailsTheMessage)
{
    struct Case {
        const char* name;
        size_t letters;
        bool fits;
    };
    // With its domain, the address is 996 characters in the first case and 1006 in the second.
    // 1006 exceeds 998 even alone on a line.
    constexpr Case kCases[] = {{"the longest that fits", 990, true}, {"one past a mail line", 1000, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        output::MimeMessage m;
        m.to = {"a@x.org", std::string(c.letters, 'n') + "@x.org"};
        m.body = "text";
        platform::MemorySink sink;
        const platform::Status status = output::composeMessage(m, sink, LineEnding::CrLf);
        EXPECT_EQ(status.ok(), c.fits);
        // The public check must agree with the composer's refusal for the same address.
        EXPECT_EQ(output::mime::tooLongForAHeader(m.to[1]), !c.fits);
        if (!status.ok())
            EXPECT_NE(status.error().find("To header"), std::string::npos) << status.error();
        const std::string written(sink.bytes().begin(), sink.bytes().end());
        size_t longest = 0;
        // Measures every CR LF-separated line of whatever reached the sink, even from a refused
        // message. start jumps 2 past each CR LF, and past the end once no CR LF is left.
        for (size_t start = 0; start < written.size();) {
            size_t end = written.find("\r\n", start);
            end = end == std::string::npos ? written.size() : end;
            longest = std::max(longest, end - start);
            start = end + 2;
        }
        EXPECT_LE(longest, 998u);
    }
}

TEST_F(MimeTest, EncodedWordsStayWithinLimitsAndKeepCharactersWhole)
{
    // Three-byte characters: a word of 45 bytes would cut one, so each word must end earlier.
    std::string subject;
    for (int i = 0; i < 40; ++i)
        subject += "€";
    // The subject holds 40 euro signs, 120 bytes in all, far more than one encoded word can carry.
    const std::string encoded = output::mime::encodeHeaderText(subject, 9, "\r\n");
    size_t start = 0;
    std::string decoded;
    while (start < encoded.size()) {
        // Encoded words are separated by a fold, CR LF followed by a blank.
        size_t end = encoded.find("\r\n ", start);
        if (end == std::string::npos)
            end = encoded.size();
        const std::string word = encoded.substr(start, end - start);
        // 75 characters is the encoded-word limit, delimiters included.
        EXPECT_LE(word.size(), 75u);
        ASSERT_EQ(word.rfind("=?UTF-8?B?", 0), 0u) << word;
        // Strips the 10-character "=?UTF-8?B?" prefix and the 2-character "?=" suffix, leaving
        // only the base64.
        const QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(word.substr(10, word.size() - 12)));
        // A word that ends mid-character does not survive the UTF-8 round trip through QString, so
        // its bytes would differ.
        EXPECT_TRUE(QString::fromUtf8(bytes).toUtf8() == bytes) << "a word cut a character";
        decoded += bytes.toStdString();
        // Skips the 3-byte fold. At the end, start equals the size and the loop stops.
        start = end == encoded.size() ? end : end + 3;
    }
    // Joined together, the words give back the subject with no byte lost or repeated.
    EXPECT_EQ(decoded, subject);
}

}  // namespace
}  // namespace outputtests
