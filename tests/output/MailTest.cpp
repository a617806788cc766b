// Sending mail: the recipients' list, the fixed messages, and each transport with a program of
// the test's own in place of the system's (a fake sendmail, a fake xdg-email).

#include "OutputFixtures.h"

#include <unistd.h>

#include "output/CMailMgr.h"
#include "output/CMapiSession.h"
#include "platform/Folders.h"

namespace outputtests {
namespace {

// The first of the two boxes a user sees when no mail transport can be used; the test below
// expects it just before the logon failure text, in that order.
constexpr const char* kNotInstalled =
    "MAPI is not installed on this computer.\nCannot send email from Quorvane on this computer.";

// Adds to OutputTest's folders and fakes: attachments are written into exportFolder, and what the
// fake sendmail read is saved as a file so parseMail can read it back.
class MailTest : public OutputTest {
protected:
    // An attachment in "_Export", as the save dialog leaves it.
    std::string exported(const std::string& name, const std::string& bytes)
    {
        const std::string path = exportFolder + "/" + name;
        testsupport::writeFile(path, bytes);
        return path;
    }

    // Overwrites sent.eml on each call, so parseMail always reads the message of the latest
    // sendmail run.
    std::string sentFile()
    {
        const std::string path = folder + "/sent.eml";
        testsupport::writeFile(path, sendmailInput());
        return path;
    }

    // The texts the test's message-box hook recorded; tests that run several cases clear them
    // first, so one case's texts are not counted in the next.
    const std::vector<std::string>& boxes() const { return testsupport::messageBoxes().texts; }
};

TEST_F(MailTest, SendmailGetsTheMessageOnItsInputWithTheRecipientsInItsHeaders)
{
    chooseTransport("sendmail");
    installFakeSendmail();
    // The length-6 constructor keeps the NUL and 0xFF bytes that a plain literal would cut at the
    // NUL, so the hash check below shows binary content arriving whole.
    const std::string show = exported("slideshow.qvr", std::string("QVR\0\x01\xFF", 6) + std::string(5000, 'z'));
    const std::string picture = exported("IMG 1.jpg", "\xFF\xD8\xFF jpeg bytes");

    // Recipients and attachment paths both use ';' with a trailing separator; both lists must
    // split into exactly two entries.
    EXPECT_TRUE(CMailMgr().SendMail("a@x.org; b@y.org;", "Trip", "Hello", show + ";" + picture + ";"));

    // Recipients travel in the message only: the program's arguments are fixed.
    EXPECT_EQ(sendmailArgs(), "-t\n-oi\n");
    // parseMail reads the written message into JSON fields: to, subject, attachments (filename and
    // sha256), bcc and longestLine.
    const QJsonObject mail = parseMail(sentFile());
    ASSERT_EQ(mail["to"].toArray().size(), 2);
    EXPECT_EQ(text(mail["to"].toArray()[0]), "a@x.org");
    EXPECT_EQ(text(mail["to"].toArray()[1]), "b@y.org");
    EXPECT_EQ(text(mail["subject"]), "Trip");
    const QJsonArray files = mail["attachments"].toArray();
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(text(files[0].toObject()["filename"]), "slideshow.qvr");
    EXPECT_EQ(text(files[0].toObject()["sha256"]), sha256(fileBytes(show)));
    EXPECT_EQ(text(files[1].toObject()["filename"]), "IMG 1.jpg");
    EXPECT_EQ(text(files[1].toObject()["sha256"]), sha256(fileBytes(picture)));
    EXPECT_TRUE(boxes().empty());
    // The message written for sendmail does not stay behind.
    EXPECT_TRUE(platform::listDirectory(platform::WorkFolders::scratchFolder(), platform::ListFlags::Files, "mail-*").empty());
}

TEST_F(MailTest, RecipientListsSplitAsTyped)
{
    chooseTransport("sendmail");
    struct Case {
        const char* name;
        const char* to;
        std::vector<std::string> recipients;
    };
    const Case cases[] = {
        {"blank after the separator and a trailing one", "a@x.org; b@y.org;", {"a@x.org", "b@y.org"}},
        {"lines of the field separate like ;", "a@x.org\r\nb@y.org\nc@z.org", {"a@x.org", "b@y.org", "c@z.org"}},
        {"only separators: no recipient, still sent", ";;;", {}},
        {"blank pieces dropped", "a@x.org; ;", {"a@x.org"}},
    };
    // Each case reinstalls the fake and removes its args file at the end, so sendmailRan reports
    // only this case's run.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        installFakeSendmail();
        // The ";;;" case still returns true and sends, with an empty to list.
        ASSERT_TRUE(CMailMgr().SendMail(c.to, "s", "b", ""));
        ASSERT_TRUE(sendmailRan());
        const QJsonArray to = parseMail(sentFile())["to"].toArray();
        ASSERT_EQ(size_t(to.size()), c.recipients.size());
        for (size_t i = 0; i < c.recipients.size(); ++i)
            EXPECT_EQ(text(to[int(i)]), c.recipients[i]);
        std::filesystem::remove(bin + "/sendmail.args");
    }
}

TEST_F(MailTest, EmptyToLineSendsNothing)
{
    chooseTransport("sendmail");
    installFakeSendmail();
    // An empty To line fails before any program starts: one box, and sendmail never runs.
    EXPECT_FALSE(CMailMgr().SendMail("", "s", "b", ""));
    EXPECT_EQ(boxes(), std::vector<std::string>{"There were no names on the 'To' line."});
    EXPECT_FALSE(sendmailRan());
}

TEST_F(MailTest, ANameNoMailLineCanCarryIsRefusedWithAClearText)
{
    chooseTransport("sendmail");
    installFakeSendmail();
    // A 1206-character address; the refusal quotes only its first 40 characters, followed by
    // "...".
    const std::string huge = std::string(1200, 'z') + "@x.org";
    EXPECT_FALSE(CMailMgr().SendMail("a@x.org; " + huge, "s", "b", ""));
    EXPECT_EQ(boxes(), std::vector<std::string>{"A name on the 'To' line is too long to be an e-mail address:\n" +
                                                std::string(40, 'z') +
                                                "...\nType the exact e-mail addresses, separated by ';'."});
    EXPECT_FALSE(sendmailRan());

    // A long line of names separated by commas is only long: it goes out folded (as typed, after
    // the name that does not resolve is told).
    testsupport::messageBoxes().texts.clear();
    std::string many;
    for (int i = 0; many.size() < 60000; ++i)
        many += (many.empty() ? "" : ", ") + std::string("friend") + std::to_string(i) + "@example.org";
    ASSERT_TRUE(CMailMgr().SendMail(many, "s", "b", ""));
    ASSERT_EQ(boxes().size(), 1u);
    // rfind from position 0 only tests a prefix: the one box starts with the comma list as typed,
    // reported as a single name that does not resolve.
    EXPECT_EQ(boxes()[0].rfind("Cannot find name: friend0@example.org, ", 0), 0u);
    const QJsonObject mail = parseMail(sentFile());
    EXPECT_GT(mail["to"].toArray().size(), 2000);
    // A longest line of at most 78 characters shows the long To header went out folded over many
    // lines.
    EXPECT_LE(mail["longestLine"].toInt(), 78);
}

TEST_F(MailTest, SendmailThatFailsIsReported)
{
    chooseTransport("sendmail");
    // The fake sendmail exits with status 1: it runs, yet SendMail returns false and shows the
    // generic failure box.
    installFakeSendmail(1);
    EXPECT_FALSE(CMailMgr().SendMail("a@x.org", "s", "b", ""));
    EXPECT_TRUE(sendmailRan());
    EXPECT_EQ(boxes(), std::vector<std::string>{"Could not send mail message."});
}

TEST_F(MailTest, LineBreaksInSubjectAddNoHeader)
{
    chooseTransport("sendmail");
    installFakeSendmail();
    // The CR LF in the subject is dropped, not kept, so the text after it stays part of the
    // subject and no Bcc header appears.
    ASSERT_TRUE(CMailMgr().SendMail("a@x.org", "Hi\r\nBcc: evil@x.org", "b", ""));
    const QJsonObject mail = parseMail(sentFile());
    EXPECT_TRUE(mail["bcc"].toArray().isEmpty());
    EXPECT_EQ(text(mail["subject"]), "HiBcc: evil@x.org");
}

TEST_F(MailTest, AttachmentsOutsideTheExportFolderAreRefused)
{
    chooseTransport("sendmail");
    installFakeSendmail();
    testsupport::writeFile(folder + "/secret.txt", "private");
    // The ".." path climbs out of the export folder to a file that exists, so its refusal is not
    // just a missing file.
    const std::string escape = exportFolder + "/../../secret.txt";
    ASSERT_TRUE(platform::isRegularFile(escape));
    const std::string link = exportFolder + "/link.jpg";
    // A link inside the export folder that points at the file outside it.
    ASSERT_EQ(::symlink((folder + "/secret.txt").c_str(), link.c_str()), 0);
    // The four cases are a file outside, a ".." path, a symlink and a missing file; each gives the
    // same generic box and sendmail never starts.
    for (const std::string& attachment : {folder + "/secret.txt", escape, link, exportFolder + "/missing.jpg"}) {
        SCOPED_TRACE(attachment);
        testsupport::messageBoxes().texts.clear();
        EXPECT_FALSE(CMailMgr().SendMail("a@x.org", "s", "b", attachment));
        EXPECT_EQ(boxes(), std::vector<std::string>{"Could not send mail message."});
        EXPECT_FALSE(sendmailRan());
    }
}

TEST_F(MailTest, WithoutMailTheSessionSaysSoAndLogonFails)
{
    struct Case {
        const char* name;
        const char* setting;
    };
    // "0" is no mail at all; sendmail chosen but not there is the same to the user.
    for (const Case c : {Case{"switched off", "0"}, Case{"sendmail missing", "sendmail"}}) {
        SCOPED_TRACE(c.name);
        chooseTransport(c.setting);
        ::setenv("PATH", bin.c_str(), 1);  // nothing but the test's own programs
        testsupport::messageBoxes().texts.clear();
        EXPECT_FALSE(CMapiSession::MailAvailable());
        EXPECT_FALSE(CMailMgr().SendMail("a@x.org", "s", "b", ""));
        // MailAvailable shows the first box, and SendMail's failed logon adds the second.
        EXPECT_EQ(boxes(), (std::vector<std::string>{kNotInstalled, "Cannot logon to Mail client."}));
    }
}

TEST_F(MailTest, UnresolvedNamesAreToldAndSentAsTyped)
{
    // The "file" transport needs no outside program; Initialise must succeed before Resolve and
    // Logon are used.
    chooseTransport("file");
    CMapiSession session;
    ASSERT_TRUE(session.Initialise());
    struct Case {
        const char* name;
        bool resolves;
        const char* resolved;
    };
    // Surrounding spaces are trimmed and a display name with angle brackets is kept; a name
    // without '@', one starting with '-', one with a space and one with a doubled '@' do not
    // resolve.
    const Case cases[] = {
        {"  a@x.org ", true, "a@x.org"},
        {"Zoë Doe <zoe@y.org>", true, "Zoë Doe <zoe@y.org>"},
        {"bob", false, ""},
        {"-oQ/tmp@x.org", false, ""},
        {"a b@x.org", false, ""},
        {"a@@x.org", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::messageBoxes().texts.clear();
        std::string resolved;
        // Resolve returns whether the name resolved and writes the result into resolved; on
        // failure it shows a box naming the text as typed and sets the last error to
        // kUnknownRecipient.
        EXPECT_EQ(session.Resolve(c.name, resolved), c.resolves);
        if (c.resolves) {
            EXPECT_EQ(resolved, c.resolved);
            EXPECT_TRUE(boxes().empty());
        } else {
            EXPECT_EQ(boxes(), std::vector<std::string>{std::string("Cannot find name: ") + c.name});
            EXPECT_EQ(session.GetLastError(), CMapiSession::kUnknownRecipient);
        }
    }
    // Sending goes on with an unresolved name.
    ASSERT_TRUE(session.Logon(""));
    CMapiMessage message;
    message.to = {"bob", "a@x.org"};
    EXPECT_TRUE(session.Send(message));
    // Send leaves the recipients as typed, the unresolved "bob" included and in the same order.
    EXPECT_EQ(message.to, (std::vector<std::string>{"bob", "a@x.org"}));
}

TEST_F(MailTest, FileTransportWritesADraftIntoTheExportFolderBesideAnyOther)
{
    chooseTransport("file");
    const std::string picture = exported("IMG.jpg", "jpeg");
    // A draft with the subject's name already exists, so the new one must not overwrite it.
    testsupport::writeFile(exportFolder + "/Our trip.eml", "an older message");

    ASSERT_TRUE(CMailMgr().SendMail("a@x.org", "Our trip", "Hello", picture));

    EXPECT_EQ(fileBytes(exportFolder + "/Our trip.eml"), "an older message");
    // The new draft takes the "_2" suffix, while the older file keeps its bytes.
    const std::string written = exportFolder + "/Our trip_2.eml";
    ASSERT_TRUE(platform::isRegularFile(written));
    // The X-Unsent header marks the saved file as a draft to be opened and sent.
    EXPECT_NE(fileBytes(written).find("X-Unsent: 1\r\n"), std::string::npos);
    const QJsonObject mail = parseMail(written);
    const QJsonArray to = mail["to"].toArray();
    const QJsonArray files = mail["attachments"].toArray();
    ASSERT_EQ(to.size(), 1);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(text(to[0]), "a@x.org");
    EXPECT_EQ(text(files[0].toObject()["sha256"]), sha256("jpeg"));
    EXPECT_EQ(boxes(), std::vector<std::string>{"The message was saved as " + written +
                                                ".\nOpen it with your mail program to send it."});
}

TEST_F(MailTest, DesktopMailGetsEveryTextAsAnOptionValueAndTheRecipientsInOneAddress)
{
    chooseTransport("desktop");
    writeScript("xdg-email", "exit 0\n");
    const std::string picture = exported("IMG.jpg", "jpeg");

    // The recipients include "--help" and a "?cc=" part, and the subject starts with "-s", to show
    // each text reaching the program only as a value.
    ASSERT_TRUE(CMailMgr().SendMail("a@x.org; --help; x@y.org?cc=evil@z.org", "-s Trip", "Hello\nthere", picture));

    // launcher() records each launch and its argv, so the arguments can be compared exactly.
    ASSERT_EQ(testsupport::launcher().launches.size(), 1u);
    const auto& launch = testsupport::launcher().launches[0];
    EXPECT_EQ(launch.executable, bin + "/xdg-email");
    // Each text follows its own option; the recipients are joined by commas into one mailto:
    // address, with '?' and '=' percent-encoded, so none becomes an option or a query.
    const std::vector<std::string> expected = {
        "xdg-email", "--utf8",  "--subject", "-s Trip", "--body",
        "Hello\nthere", "--attach", picture, "mailto:a@x.org,--help,x@y.org%3Fcc%3Devil@z.org"};
    EXPECT_EQ(launch.argv, expected);
}

TEST_F(MailTest, DesktopWithoutAMailProgramKeepsTheMessageAsAFileAndSaysWhere)
{
    // xdg-email is there, but no mail program takes the message (it ends with 3): what the
    // user typed is kept as a message file instead of being lost behind a bare failure.
    chooseTransport("desktop");
    writeScript("xdg-email", "exit 3\n");
    // The launcher returns 3 for this launch; SendMail still returns true and saves the message as
    // "Our trip.eml", with no suffix because no file of that name exists.
    testsupport::launcher().results.push_back(3);
    const std::string picture = exported("IMG.jpg", "jpeg");

    ASSERT_TRUE(CMailMgr().SendMail("a@x.org", "Our trip", "Hello", picture));

    ASSERT_EQ(testsupport::launcher().launches.size(), 1u);
    const std::string written = exportFolder + "/Our trip.eml";
    ASSERT_TRUE(platform::isRegularFile(written));
    const QJsonObject mail = parseMail(written);
    const QJsonArray to = mail["to"].toArray();
    const QJsonArray files = mail["attachments"].toArray();
    ASSERT_EQ(to.size(), 1);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(text(to[0]), "a@x.org");
    EXPECT_EQ(text(files[0].toObject()["sha256"]), sha256("jpeg"));
    EXPECT_EQ(boxes(), std::vector<std::string>{"No mail program took the message.\nThe message was saved as " +
                                                written + ".\nOpen it with your mail program to send it."});
}

TEST_F(MailTest, AutomaticChoiceTakesTheDesktopWhereItIsAndElseTheFile)
{
    output::MailTransport::Kind kind;
    ::setenv("PATH", bin.c_str(), 1);
    ASSERT_TRUE(output::chosenMailTransport(kind));
    EXPECT_EQ(kind, output::MailTransport::Kind::File);
    writeScript("xdg-email", "exit 0\n");
    ASSERT_TRUE(output::chosenMailTransport(kind));
    EXPECT_EQ(kind, output::MailTransport::Kind::Desktop);
    // The setting "0" means no transport, so chosenMailTransport returns false.
    chooseTransport("0");
    EXPECT_FALSE(output::chosenMailTransport(kind));
}

}  // namespace
}  // namespace outputtests
