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

    // Record kinds. A key-up record is written as "KeyUp " + text; every other kind writes the
    // text alone, and the program's own notes are kind kNote.
    enum Kind : int { kKeyUp = 0, kNote = 7 };

    void Log(int kind, const std::string& text);
    // A note of the program through the process-wide log writer; nothing when there is none.
    static void Note(const std::string& text);

    std::string logPath;
};

extern CLogger* g_logger;
