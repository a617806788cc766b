#pragma once

#include <string>
#include <vector>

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

// The files saved into "_Export" to go with one e-mail. An e-mail that is cancelled or cannot go
// leaves none of them behind: they are removed when this goes, unless the e-mail was sent, and a
// show among them leaves the collection it joined when it was written.
//
//     CMailFiles files(written);
//     if (dialog.DoModal() == 1 && mail.SendMail(...)) files.Sent();
class CMailFiles {
public:
    explicit CMailFiles(std::vector<std::string> paths) : m_paths(std::move(paths)) {}
    ~CMailFiles();
    CMailFiles(const CMailFiles&) = delete;
    CMailFiles& operator=(const CMailFiles&) = delete;

    // The files went out with the e-mail (or to a program that sends it): they stay.
    void Sent() { m_paths.clear(); }

private:
    std::vector<std::string> m_paths;
};
