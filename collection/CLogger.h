#pragma once

#include <string>

// Appends one-line records to the shared log "VexaLog.txt" in the data folder. Every record
// opens and closes the file, so the log stays complete if the program ends abruptly.
class CLogger {
public:
    // Truncates the log and writes "App Started.".
    CLogger();
    virtual ~CLogger();
    CLogger(const CLogger&) = delete;
    CLogger& operator=(const CLogger&) = delete;

    // Kind 0 is a key-up record ("KeyUp " + text); every other kind writes the text alone.
    void Log(int kind, const std::string& text);

    std::string logPath;
};

extern CLogger* g_logger;
