#pragma once

#include <memory>
#include <string>

#include "output/MimeComposer.h"
#include "platform/Result.h"

namespace output {

// How a composed message leaves the program. Chosen by the product key's "MailTransport"
// value; nothing here stores or asks for a password.
class MailTransport {
public:
    enum class Kind {
        Sendmail,  // the system's mail submission program: "sendmail -t -oi", the message on its input
        Desktop,   // the desktop's mail program, handed the texts and files by xdg-email
        File,      // a message file (".eml") in "_Export" that any mail program opens
    };

    virtual ~MailTransport() = default;
    virtual Kind kind() const = 0;
    // Whether what the transport needs is there (its program, its folder).
    virtual bool available() const = 0;
    // Hands the message on. The error says why it could not (for the log, not the user).
    virtual platform::Status send(const MimeMessage& message) = 0;
    // What the user must be told after a send that did not deliver the message itself ("" for
    // nothing): where the message file went.
    virtual std::string afterSend() const { return {}; }
};

// Reads the "MailTransport" value. Returns false for "0" (no mail); otherwise the kind it
// names, or for any other text the desktop's mail program where xdg-email is found and else
// the file.
bool chosenMailTransport(MailTransport::Kind& kind);

// The transport of that kind; message files go into exportFolder.
std::unique_ptr<MailTransport> makeMailTransport(MailTransport::Kind kind, const std::string& exportFolder);

// Where the programs are looked for beyond PATH.
std::string findSendmail();
std::string findXdgEmail();

}  // namespace output
