#pragma once

#include <memory>
#include <string>
#include <vector>

#include "output/MailTransport.h"

class QWidget;

// The message a mail session sends: names of the To, CC and BCC lists, subject, text, and the
// attached files with their titles.
struct CMapiMessage {
    std::vector<std::string> to;
    std::vector<std::string> cc;
    std::vector<std::string> bcc;
    std::string subject;
    std::string body;
    std::vector<std::string> attachmentPaths;
    std::vector<std::string> attachmentTitles;
};

// A session with the mail service: the transport the "MailTransport" value chooses (see
// output/MailTransport.h), set up, "logged on" (checked ready) and used to send one message.
// The operations show their own fixed messages and keep the last error code.
//
//     CMapiSession session;
//     if (session.Initialise() && session.Logon("")) session.Send(message);
//     session.Unload();  // also done by the destructor
class CMapiSession {
public:
    // The last error codes a session keeps.
    enum Error {
        kSuccess = 0,
        kFailure = 2,
        kLoginFailure = 3,
        kAttachmentNotFound = 11,
        kUnknownRecipient = 14,
        kNotLoaded = 26,
    };

    CMapiSession();
    virtual ~CMapiSession();
    CMapiSession(const CMapiSession&) = delete;
    CMapiSession& operator=(const CMapiSession&) = delete;

    // Whether mail can be sent on this computer at all: the value does not say "0" and the
    // transport it names finds what it needs.
    static bool MailAvailable();

    // Sets the transport up; without mail shows "MAPI is not installed on this computer..."
    // and returns false.
    bool Initialise();
    // Fails at once without a transport; otherwise checks that it can take a message now
    // ("Cannot logon to email using a shared session." when not).
    bool Logon(const std::string& profileName, QWidget* parent = nullptr);
    // An address as it will be sent (trimmed; "Name <address>" kept whole). An address that
    // cannot be one shows "Cannot find name: " with it and returns false.
    bool Resolve(const std::string& name, std::string& resolved);
    // Sends the message; "Could not send mail message." and false when it could not go.
    bool Send(CMapiMessage& message);
    void Unload();

    bool IsLoaded() const { return m_transport != nullptr; }
    bool IsLoggedOn() const { return m_loggedOn; }
    int GetLastError() const { return m_lastError; }
    const output::MailTransport* Transport() const { return m_transport.get(); }

    // The folder attachments must lie in: the collection's "_Export" ("" without the
    // folder-and-settings object).
    static std::string ExportFolder();

private:
    void LogOff();
    // False when an attachment is not a file inside the export folder.
    bool AttachmentsAllowed(const std::vector<std::string>& paths) const;
    // After the desktop's mail could not take the message: keeps it as a message file in the
    // export folder and says where. False when it is not the desktop's or no file was made.
    bool KeepAsDraft(const output::MimeMessage& mail);

    std::unique_ptr<output::MailTransport> m_transport;  // stands for the loaded library
    bool m_loggedOn = false;
    int m_lastError = kSuccess;
};
