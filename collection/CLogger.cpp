#include "collection/CLogger.h"

#include <cstdio>

#include "collection/CDirTree.h"
#include "platform/LogHook.h"

CLogger* g_logger = nullptr;

namespace {

void writeRecord(const std::string& path, const char* mode, const std::string& record)
{
    if (path.empty())
        return;
    std::FILE* f = std::fopen(path.c_str(), mode);
    if (!f)
        return;
    std::fwrite(record.data(), 1, record.size(), f);
    std::fclose(f);
}

}  // namespace

CLogger::CLogger()
{
    if (g_dirTree)
        logPath = g_dirTree->dataFolder + "/VexaLog.txt";
    writeRecord(logPath, "wb", "App Started.\n");
    platform::setLogHook([this](const std::string& line) { Log(1, line); });
}

CLogger::~CLogger()
{
    platform::setLogHook({});
    Log(7, "App Exited.");
}

void CLogger::Log(int kind, const std::string& text)
{
    writeRecord(logPath, "ab", (kind == 0 ? "KeyUp " : "") + text + "\n");
}
