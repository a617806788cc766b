#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "standalone/CommandLines.h"

class CDlgBackground;
class QEventLoop;
namespace platform {
class TerminationSignals;
struct FileDialogRequest;
}

// The screen saver's application object: runs the mode its command line asks for and tears
// down what that mode made. Configure picks the show file whose folder plays; preview draws
// the screen-saver picture into a window the host gives; run plays the folder's shows full
// screen until input, or inside the window a screen-saver host gives until the host ends it
// (a signal, or its window destroyed).
// It locks nothing: locking the screen stays with the desktop's locker (or the host).
//
// SIGTERM, SIGINT and SIGHUP end any mode in order: what is on screen closes, the process-wide
// objects go, and the work folder is emptied of what this run unpacked.
class CLullenApp {
public:
    // The screen saver's values in its profile.
    static constexpr char kShowFileValue[] = "QVRFileToPlay";
    static constexpr char kFolderValue[] = "LullenFolder";
    static constexpr char kCaption[] = "Lullen";
    // Configure's confirmation: the show chosen, then its folder.
    static constexpr char kConfiguredStart[] = "The screen saver will play the shows in this folder, starting with ";

    CLullenApp();
    ~CLullenApp();
    CLullenApp(const CLullenApp&) = delete;
    CLullenApp& operator=(const CLullenApp&) = delete;

    // Runs the mode; returns false, as the program ends when it returns.
    bool InitInstance(const LullenCommand& command);

    void Configure();
    // The configure mode's file dialog: the show filter, starting in "LullenFolder" or, before
    // one was chosen, in the collection's show folder (the folder-and-settings object must exist).
    static platform::FileDialogRequest ConfigureRequest();
    // Draws the screen-saver picture into the host's window with this id until the host
    // destroys it; an id that names no window shows "failed" and "failed dlg" and ends.
    void Preview(uint64_t parentWindow);
    // Plays the shows over the whole screen, or inside the host's window with this id until
    // the host destroys it; a host window that is not there shows nothing.
    void Run(uint64_t hostWindow = 0);

    // The run mode's window over the configured show path; the real CDlgBackground unless a
    // test puts its own.
    std::function<int(CDlgBackground& background)> runBackground;
    // Lowers the calling thread for the whole run, so that the screen saver yields to every
    // other program. Real unless a test puts its own: a test runs the screen saver in its own
    // thread, which, lowered, would get only scraps of the processor beside busy neighbours.
    std::function<void()> lowerPriority;
    // The signal that ended the run, 0 for none.
    int endingSignal() const { return m_endingSignal; }
    // What a signal does: everything on screen closes and the mode ends.
    void EndFromSignal(int signalNumber);

private:
    // Ends the run mode's rotation: what plays closes and the run returns.
    void EndRun();

    std::unique_ptr<platform::TerminationSignals> m_signals;
    CDlgBackground* m_background = nullptr;
    QEventLoop* m_previewLoop = nullptr;
    int m_endingSignal = 0;
};
