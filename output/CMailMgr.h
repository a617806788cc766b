#pragma once

#include <string>

// Sends one message with files attached through a mail session (CMapiSession). No state.
//
//     CMailMgr mail;
//     mail.SendMail("a@x.org; b@y.org", "Our trip", "Hello", "/.../_Export/slideshow.qvr;");
class CMailMgr {
public:
    virtual ~CMailMgr() = default;

    // to and attachments are lists separated by ";" (empty pieces are dropped). True when the
    // message was sent; failures are shown to the user with their fixed messages.
    bool SendMail(const std::string& to, const std::string& subject, const std::string& body,
                  const std::string& attachments);
};
