#include "output/MailTransport.h"

#include <unistd.h>

#include <atomic>

#include "collection/SafeNames.h"
#include "imaging/Constants.h"
#include "platform/ByteStream.h"
#include "platform/FileHandle.h"
#include "platform/FileOps.h"
#include "platform/Folders.h"
#include "platform/Services.h"
#include "platform/Settings.h"

namespace output {

namespace {

// The longest part of a subject that names a message file.
constexpr size_t kMaxFileStem = 60;

// Writes into an open file, every write checked.
class HandleSink final : public platform::ByteSink {
public:
    explicit HandleSink(const platform::FileHandle& file) : m_file(file) {}
    bool writeBytes(const void* data, size_t size) override { return m_file.write(data, size); }

private:
    const platform::FileHandle& m_file;
};

// An address inside a mailto: address, every byte outside the unreserved set and '@' escaped,
// so that neither ',' nor '?' of a typed address can add a recipient or a header.
std::string mailtoEscaped(const std::string& address)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : mime::headerSafe(address)) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || c == '@' || c == '+';
        if (plain) {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

class SendmailTransport final : public MailTransport {
public:
    Kind kind() const override { return Kind::Sendmail; }
    bool available() const override { return !findSendmail().empty(); }

    platform::Status send(const MimeMessage& message) override
    {
        const std::string program = findSendmail();
        if (program.empty())
            return platform::fail("no sendmail program");
        // The message is written whole first and given to sendmail as its input: the program
        // reads it at its own pace and nothing of it waits in memory.
        static std::atomic<unsigned> counter{0};
        const std::string file = platform::WorkFolders::scratchFolder() + "/mail-" + std::to_string(::getpid()) +
                                 "-" + std::to_string(++counter) + ".eml";
        platform::Status composed = writeMessage(file, message);
        if (!composed) {
            platform::removeFile(file);
            return composed;
        }
        // -t: the recipients come from the message's own headers, never from the command line;
        // -oi: a line holding a single dot does not end the message.
        const int code = platform::runProgramWithInput(program, {"sendmail", "-t", "-oi"}, file);
        platform::removeFile(file);
        if (code != 0)
            return platform::fail("sendmail ended with " + std::to_string(code));
        return {};
    }

private:
    static platform::Status writeMessage(const std::string& file, MimeMessage message)
    {
        platform::Result<platform::FileHandle> out = platform::createNewFile(file, 0600);
        if (!out)
            return platform::fail("cannot make " + file + ": " + out.error());
        message.writeBcc = true;  // sendmail -t sends to them and takes the header out
        HandleSink sink(*out);
        platform::Status composed = composeMessage(message, sink, LineEnding::Lf);
        if (composed && !out->close())
            return platform::fail("cannot write " + file);
        return composed;
    }
};

class DesktopTransport final : public MailTransport {
public:
    Kind kind() const override { return Kind::Desktop; }
    bool available() const override { return !findXdgEmail().empty(); }

    platform::Status send(const MimeMessage& message) override
    {
        const std::string program = findXdgEmail();
        if (program.empty())
            return platform::fail("no xdg-email program");
        // Every text goes in as the value of its option, and the recipients inside one mailto:
        // address: nothing typed can become an option of the program.
        std::vector<std::string> argv = {"xdg-email", "--utf8"};
        if (!message.subject.empty())
            argv.insert(argv.end(), {"--subject", mime::headerSafe(message.subject)});
        if (!message.body.empty())
            argv.insert(argv.end(), {"--body", message.body});
        for (const std::string& cc : message.cc)
            argv.insert(argv.end(), {"--cc", mailtoEscaped(cc)});
        for (const std::string& bcc : message.bcc)
            argv.insert(argv.end(), {"--bcc", mailtoEscaped(bcc)});
        for (const MimeAttachment& attachment : message.attachments)
            argv.insert(argv.end(), {"--attach", attachment.path});
        std::string to = "mailto:";
        for (size_t i = 0; i < message.to.size(); ++i)
            to += (i > 0 ? "," : "") + mailtoEscaped(message.to[i]);
        argv.push_back(to);
        const int code = platform::Services::processLaunch().runAndWait(program, argv);
        if (code != 0)
            return platform::fail("xdg-email ended with " + std::to_string(code));
        return {};
    }
};

class FileTransport final : public MailTransport {
public:
    explicit FileTransport(std::string folder) : m_folder(std::move(folder)) {}

    Kind kind() const override { return Kind::File; }
    bool available() const override { return !m_folder.empty() && platform::isDirectory(m_folder); }

    platform::Status send(const MimeMessage& message) override
    {
        m_written.clear();
        MimeMessage draft = message;
        draft.writeBcc = true;
        draft.draft = true;
        platform::Result<std::string> placed =
            platform::writeNewFile(m_folder + "/" + fileName(message.subject), [&](const std::string& temporary) {
                platform::AtomicFile file(temporary);
                return file.open() && composeMessage(draft, file, LineEnding::CrLf).ok() && file.commit();
            });
        if (!placed)
            return platform::fail(placed.error());
        m_written = *placed;
        return {};
    }

    std::string afterSend() const override
    {
        if (m_written.empty())
            return {};
        return "The message was saved as " + m_written + ".\nOpen it with your mail program to send it.";
    }

private:
    // The subject as a file name: one component, no hidden name, not too long.
    static std::string fileName(const std::string& subject)
    {
        std::string stem = safenames::cleanEntryName(mime::headerSafe(subject));
        while (!stem.empty() && stem.front() == '.')
            stem.erase(0, 1);
        stem.resize(platform::utf8SafeLength(stem, kMaxFileStem));
        while (!stem.empty() && (stem.back() == ' ' || stem.back() == '.'))
            stem.pop_back();
        return (stem.empty() ? std::string("message") : stem) + ".eml";
    }

    std::string m_folder;
    std::string m_written;
};

}  // namespace

std::string findSendmail() { return platform::findExecutable("sendmail", {"/usr/sbin", "/usr/lib"}); }

std::string findXdgEmail() { return platform::findExecutable("xdg-email"); }

bool chosenMailTransport(MailTransport::Kind& kind)
{
    const std::string value = platform::SettingsStore(platform::SettingsStore::Scope::Product)
                                  .readString(constants::kRegMailTransport)
                                  .value_or(std::string());
    if (value == "0")
        return false;
    if (value == "sendmail")
        kind = MailTransport::Kind::Sendmail;
    else if (value == "desktop")
        kind = MailTransport::Kind::Desktop;
    else if (value == "file")
        kind = MailTransport::Kind::File;
    else
        kind = findXdgEmail().empty() ? MailTransport::Kind::File : MailTransport::Kind::Desktop;
    return true;
}

std::unique_ptr<MailTransport> makeMailTransport(MailTransport::Kind kind, const std::string& exportFolder)
{
    switch (kind) {
    case MailTransport::Kind::Sendmail: return std::make_unique<SendmailTransport>();
    case MailTransport::Kind::Desktop: return std::make_unique<DesktopTransport>();
    case MailTransport::Kind::File: return std::make_unique<FileTransport>(exportFolder);
    }
    return nullptr;
}

}  // namespace output
