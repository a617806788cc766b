/*
 * Sets up a mail transport, checks that it is ready, turns a CMapiMessage into a MIME message and
 * hands it to the transport. Initialise keeps the transport that chosenMailTransport names only
 * when it is available; Logon checks it again and marks the session logged on; Send needs both,
 * resolves each recipient, allows only regular files inside the export folder as attachments and
 * sends, keeping a message file instead when the desktop transport fails. Unload, also run by the
 * destructor, logs off and drops the transport. A step that fails shows its fixed message and
 * records an Error code in m_lastError.
 */
#include "output/CMapiSession.h"

#include "collection/CDirTree.h"
#include "collection/CLogger.h"
#include "imaging/Constants.h"
#include "platform/FileOps.h"
#include "platform/Services.h"

namespace {

// kNoMailProgram is shown followed by the text the file transport gives after keeping the message.
constexpr const char* kNotInstalled =
    "MAPI is not installed on this computer.\nCannot send email from Quorvane on this computer.";
constexpr const char* kSharedLogonFailed = "Cannot logon to email using a shared session.";
constexpr const char* kCannotFindName = "Cannot find name: ";
constexpr const char* kSendFailed = "Could not send mail message.";
constexpr const char* kNoMailProgram = "No mail program took the message.\n";

// The longest address the mail standards let through.
constexpr size_t kMaxAddress = 254;

void tell(const std::string& text)
{
    platform::messageBox(nullptr, text, constants::kTitleMain);
}

void note(const std::string& text)
{
    CLogger::Note(text);
}

std::string trimmed(const std::string& text)
{
    // Only blanks and tabs are trimmed here; Resolve runs headerSafe on the name before this.
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// local@domain: no blank, no control character, nothing that would end or open a bracket or a
// list, and never anything that starts like a command option.
bool isAddress(const std::string& address)
{
    if (address.empty() || address.size() > kMaxAddress || address.front() == '-')
        return false;
    // The last '@' splits the local part from the domain, and each side needs at least one
    // character: "@y.org" and "a@" fail.
    const size_t at = address.rfind('@');
    if (at == std::string::npos || at == 0 || at + 1 == address.size())
        return false;
    for (unsigned char c : address) {
        if (c <= 0x20 || c == 0x7F || c == '<' || c == '>' || c == ',' || c == ';' || c == '"' || c == '(' ||
            c == ')' || c == '\\')
            return false;
    }
    return address.find('@') == at && address[at + 1] != '.';
}

}  // namespace

CMapiSession::CMapiSession() = default;

CMapiSession::~CMapiSession() { Unload(); }

std::string CMapiSession::ExportFolder()
{
    if (!g_dirTree)
        return {};
    // The collection's asset root joined by "/" to the export folder's name; attachments are
    // checked against this path and the transports are made with it.
    return g_dirTree->assetRoot + "/" + g_dirTree->GetFolderName(CDirTree::kExportFolder);
}

bool CMapiSession::MailAvailable()
{
    output::MailTransport::Kind kind;
    // The transport built here is only asked whether it is available and is dropped at once; the
    // session keeps nothing.
    if (!output::chosenMailTransport(kind))
        return false;
    const std::unique_ptr<output::MailTransport> transport = output::makeMailTransport(kind, ExportFolder());
    return transport && transport->available();
}

bool CMapiSession::Initialise()
{
    output::MailTransport::Kind kind;
    if (!output::chosenMailTransport(kind)) {
        tell(kNotInstalled);
        return false;
    }
    // The transport is kept only when it is available, so IsLoaded stays false after any failure
    // here.
    std::unique_ptr<output::MailTransport> transport = output::makeMailTransport(kind, ExportFolder());
    if (!transport || !transport->available()) {
        tell(kNotInstalled);
        return false;
    }
    m_transport = std::move(transport);
    return true;
}

bool CMapiSession::Logon(const std::string&, QWidget*)
{
    if (!m_transport) {
        m_lastError = kNotLoaded;
        return false;
    }
    // A second Logon first logs off, which resets the last error before the check below sets it
    // again.
    if (m_loggedOn)
        LogOff();
    // Nothing here keeps a login: being logged on means the transport can take a message now.
    if (!m_transport->available()) {
        tell(kSharedLogonFailed);
        m_lastError = kLoginFailure;
        return false;
    }
    m_loggedOn = true;
    m_lastError = kSuccess;
    return true;
}

bool CMapiSession::Resolve(const std::string& name, std::string& resolved)
{
    const std::string clean = trimmed(output::mime::headerSafe(name));
    std::string address = clean;
    if (const size_t open = clean.rfind('<'); open != std::string::npos && !clean.empty() && clean.back() == '>')
        address = clean.substr(open + 1, clean.size() - open - 2);
    if (!isAddress(address)) {
        tell(kCannotFindName + name);
        m_lastError = kUnknownRecipient;
        return false;
    }
    resolved = clean;
    return true;
}

bool CMapiSession::AttachmentsAllowed(const std::vector<std::string>& paths) const
{
    const std::string folder = ExportFolder();
    for (const std::string& path : paths) {
        if (!platform::isRegularFile(path) || !platform::isInsideFolder(path, folder)) {
            note("Mail attachment refused: " + path);
            return false;
        }
    }
    return true;
}

bool CMapiSession::Send(CMapiMessage& message)
{
    if (!m_transport || !m_loggedOn) {
        tell(kSendFailed);
        m_lastError = kNotLoaded;
        return false;
    }
    output::MimeMessage mail;
    // Each name is resolved; one that does not resolve goes out as typed.
    auto resolveAll = [&](std::vector<std::string>& names, std::vector<std::string>& into) {
        for (std::string& name : names) {
            std::string resolved;
            if (Resolve(name, resolved))
                name = resolved;
            into.push_back(output::mime::headerSafe(name));
        }
    };
    resolveAll(message.to, mail.to);
    resolveAll(message.cc, mail.cc);
    resolveAll(message.bcc, mail.bcc);
    mail.subject = message.subject;
    mail.body = message.body;
    mail.date = platform::Services::clock().now();

    // The recipients are resolved first, so their messages have already been shown when an
    // attachment stops the send.
    if (!AttachmentsAllowed(message.attachmentPaths)) {
        tell(kSendFailed);
        m_lastError = kAttachmentNotFound;
        return false;
    }
    const bool titled = !message.attachmentTitles.empty();
    for (size_t i = 0; i < message.attachmentPaths.size(); ++i) {
        const std::string& path = message.attachmentPaths[i];
        // Without titles each attachment is titled by its path, and with fewer titles than paths
        // the paths past the last title use their own; fileNameOf then keeps only the name part.
        const std::string title = titled && i < message.attachmentTitles.size() ? message.attachmentTitles[i] : path;
        mail.attachments.push_back({path, platform::fileNameOf(title)});
    }

    if (platform::Status sent = m_transport->send(mail); !sent) {
        note("Mail not sent: " + sent.error());
        // A kept draft counts as sent: Send returns true with kSuccess, which KeepAsDraft records,
        // so callers treat the message as gone.
        if (KeepAsDraft(mail))
            return true;
        tell(kSendFailed);
        m_lastError = kFailure;
        return false;
    }
    m_lastError = kSuccess;
    // The transport's text after a send, when it has one, is shown to the user.
    if (const std::string after = m_transport->afterSend(); !after.empty())
        tell(after);
    return true;
}

bool CMapiSession::KeepAsDraft(const output::MimeMessage& mail)
{
    // The desktop may offer xdg-email without any mail program behind it. What the user typed
    // is then kept as a message file, and the user is told where it went.
    if (m_transport->kind() != output::MailTransport::Kind::Desktop)
        return false;
    const std::unique_ptr<output::MailTransport> draft =
        output::makeMailTransport(output::MailTransport::Kind::File, ExportFolder());
    if (!draft || !draft->available())
        return false;
    if (platform::Status kept = draft->send(mail); !kept) {
        note("Mail not kept as a file: " + kept.error());
        return false;
    }
    m_lastError = kSuccess;
    // The user sees the fixed line followed by the file transport's text saying where the message
    // went.
    tell(kNoMailProgram + draft->afterSend());
    return true;
}

void CMapiSession::LogOff()
{
    m_loggedOn = false;
    m_lastError = kSuccess;
}

void CMapiSession::Unload()
{
    if (m_loggedOn)
        LogOff();
    // With no transport, IsLoaded is false and a later Logon or Send fails with kNotLoaded until
    // Initialise runs again.
    m_transport.reset();
}
