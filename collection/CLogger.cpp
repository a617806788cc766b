/*
 * Writes the process log. The constructor truncates the file and installs a platform hook that
 * turns each hook line into a note. The destructor removes the hook before writing the exit
 * record. Note reaches the logger through g_logger.
 */
#include "collection/CLogger.h"

#include "collection/CDirTree.h"
#include "platform/FileHandle.h"
#include "platform/LogHook.h"

CLogger* g_logger = nullptr;

namespace {

// Never through a link in the log's place: records would land in whatever file it points to.
void writeRecord(const std::string& path, bool empty, const std::string& record)
{
    if (path.empty())
        return;
    if (platform::Result<platform::FileHandle> file = platform::openForAppend(path, empty))
        file->write(record.data(), record.size());
}

}  // namespace

CLogger::CLogger()
{
    // Without a directory tree, logPath stays empty and writeRecord writes nothing.
    if (g_dirTree)
        logPath = g_dirTree->dataFolder + "/VexaLog.txt";
    writeRecord(logPath, true, "App Started.\n");
    platform::setLogHook([this](const std::string& line) { Log(kNote, line); });
}

CLogger::~CLogger()
{
    // The hook is removed first, so no line can reach this object once it is gone.
    platform::setLogHook({});
    Log(kNote, "App Exited.");
}

void CLogger::Log(int kind, const std::string& text)
{
    writeRecord(logPath, false, (kind == kKeyUp ? "KeyUp " : "") + text + "\n");
}

void CLogger::Note(const std::string& text)
{
    if (g_logger)
        g_logger->Log(kNote, text);
}
