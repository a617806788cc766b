#include "output/CMailMgr.h"

#include <algorithm>

#include "collection/CMainAssetDB.h"
#include "imaging/Constants.h"
#include "output/CMapiSession.h"
#include "output/MimeComposer.h"
#include "platform/FileOps.h"
#include "platform/Services.h"

namespace {

constexpr const char* kNoNames = "There were no names on the 'To' line.";
constexpr const char* kLogonFailed = "Cannot logon to Mail client.";
// Shown with the start of the name: no mail line could carry it.
constexpr const char* kNameTooLong = "A name on the 'To' line is too long to be an e-mail address:\n";
constexpr const char* kTypeExactAddresses = "\nType the exact e-mail addresses, separated by ';'.";
constexpr size_t kNameShown = 40;

// Pieces between separators, empty ones dropped.
std::vector<std::string> splitList(const std::string& list, const char* separators)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find_first_of(separators, start);
        if (end == std::string::npos)
            end = list.size();
        if (end > start)
            pieces.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// A typed name as one recipient: line breaks and other control characters go (no header can
// be added through a name), and so do the blanks around it.
std::string cleanName(const std::string& piece)
{
    std::string out = output::mime::headerSafe(piece);
    const size_t first = out.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return out.substr(first, out.find_last_not_of(" \t") - first + 1);
}

// The start of a long name to show, never cutting a UTF-8 character.
std::string startOf(const std::string& name)
{
    size_t n = std::min(name.size(), kNameShown);
    while (n > 0 && n < name.size() && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80)
        --n;
    return name.substr(0, n);
}

}  // namespace

bool CMailMgr::SendMail(const std::string& to, const std::string& subject, const std::string& body,
                        const std::string& attachments)
{
    if (to.empty()) {
        platform::messageBox(nullptr, kNoNames, constants::kTitleMain);
        return false;
    }
    CMapiMessage message;
    // A line break between two names (the field has several lines) separates them like ";",
    // so no name carries one into a header.
    for (const std::string& piece : splitList(to, ";\r\n")) {
        if (std::string name = cleanName(piece); !name.empty())
            message.to.push_back(std::move(name));
    }
    for (const std::string& name : message.to) {
        if (output::mime::tooLongForAHeader(name)) {
            platform::messageBox(nullptr, kNameTooLong + startOf(name) + "..." + kTypeExactAddresses,
                                 constants::kTitleMain);
            return false;
        }
    }
    if (!subject.empty())
        message.subject = output::mime::headerSafe(subject);
    if (!body.empty())
        message.body = body;
    for (const std::string& path : splitList(attachments, ";")) {
        message.attachmentPaths.push_back(path);
        const size_t slash = path.rfind('/');
        message.attachmentTitles.push_back(slash == std::string::npos ? path : path.substr(slash + 1));
    }

    CMapiSession session;
    bool sent = false;
    if (session.Initialise() && session.Logon({})) {
        sent = session.Send(message);
    } else {
        platform::messageBox(nullptr, kLogonFailed, constants::kTitleMain);
    }
    session.Unload();
    return sent;
}

CMailFiles::~CMailFiles()
{
    bool recorded = false;
    for (const std::string& path : m_paths) {
        platform::removeFile(path);
        // A show joins the collection as it is written: its record goes with its file.
        if (const int index = g_mainDB ? g_mainDB->FindByPath(path) : -1; index >= 0) {
            g_mainDB->GetAt(index)->rank = kRankThrowAway;
            recorded = true;
        }
    }
    if (recorded)
        CMainAssetDB::PurgeAndSave();
}
