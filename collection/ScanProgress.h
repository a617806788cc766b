#pragma once

// What a running collection scan tells the screen that started it. The screen's handler runs
// inside the scan, synchronously; a handler that pumps events may let the user cancel, which it
// does by setting the request's state to kScanCancelled.

// The scan's state, shared between the scan and its caller.
enum ScanState : int {
    kScanIdle = 0,
    kScanVerifying = 1,
    kScanImporting = 2,
    kScanDone = 3,
    kScanCancelled = 4,
};

// Phases named by a progress report.
enum ScanPhase : int {
    kScanPhaseFinal = 0,   // the driver's closing 100
    kScanPhaseVerify = 1,
    kScanPhaseImport = 2,
};

// The window message numbers the reports stand for, for screens that forward them.
inline constexpr int kWmUser101ScanProgress = 0x0400 + 101;
inline constexpr int kWmUser102ScanPhase = 0x0400 + 102;

class ScanProgress {
public:
    virtual ~ScanProgress() = default;
    // Progress from 0 to 100 within a phase (kScanPhase...).
    virtual void onProgress(int value, int phase) = 0;
    // A state change: verify or import starts, the scan is done or was cancelled (kScan...).
    virtual void onPhase(int state) = 0;
    // Called now and then while the import renders its new items on the worker threads (no
    // report is due then): a handler that pumps events here keeps the window alive and lets
    // the user cancel.
    virtual void onIdle() {}
};

// The caller's record for CDirTree::RunCollectionUpdate.
struct ScanRequest {
    ScanProgress* window = nullptr;  // may be none
    int state = kScanIdle;
    bool import = false;  // take in new files after the verify (the verify then purges nothing itself)
    // Without import: take in the files filed in the topics' rank folders that have no record
    // (what a lost save left), with their topic and rank.
    bool takeInFiled = false;
};
