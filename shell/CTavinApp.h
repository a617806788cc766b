#pragma once

#include <functional>
#include <memory>

class QTimer;

namespace platform {
class TerminationSignals;
}

// The main program's application object: creates the objects that live for the whole run,
// runs the main screen, and tears everything down again in a fixed order.
class CTavinApp {
public:
    CTavinApp();
    ~CTavinApp();
    CTavinApp(const CTavinApp&) = delete;
    CTavinApp& operator=(const CTavinApp&) = delete;

    // Creates the process-wide objects and settings. False, with nothing made, when another main
    // program keeps the collection (the user is told).
    bool PreInit();
    // Runs the whole program; returns false, as the program ends when it returns.
    bool InitInstance();

    // The program's exit status: 0, or kExitNotSaved when it could not start on its collection or
    // ended with changes to the collection it could not save.
    static constexpr int kExitNotSaved = 1;
    int exitStatus() const { return m_exitStatus; }

    // The mode loop's next-mode codes: where the main screen goes when a screen closes. Every
    // opener sets kModeQuit before its screen runs, so a screen that sets nothing ends the
    // program. Any other value does nothing.
    enum NextMode : int {
        kModeChoose = 1,   // open the CHOOSE screen
        kModeUseNew = 2,   // open the USE screen on the show list CHOOSE just wrote (with makeShow)
        kModeUse = 3,      // open the USE screen
        kModeOptions = 6,  // open the options dialog
        kModeQuit = 7,     // quit the program
        kModeMain = 8,     // return to the main screen
    };

    // The mode loop's next-mode code and make-show flag.
    NextMode nextMode = kModeQuit;
    int makeShow = 0;
    // The process-wide options read at start.
    bool autoReconcile = false;

    // Runs the main screen and returns its result (1 OK, 2 Cancel). Until a main screen is
    // installed the program only starts up and tears down.
    std::function<int()> runMainScreen;

    // SIGTERM, SIGINT and SIGHUP (a logout, a shutdown, Ctrl+C in a terminal) end the run as
    // quitting does: what is on screen closes without its questions (a CHOOSE screen hands its
    // judged items back as it closes), the mode loop quits, and the teardown saves what a normal
    // exit saves. The signal the run is ending on, 0 while none came.
    int endingSignal() const { return m_endingSignal; }
    // Whether the run is ending on a signal: screens leave without asking, since nobody may be
    // there to answer.
    static bool EndingOnSignal() { return g_appEndingSignal() != 0; }
    // What a signal does once the event loop takes it up: the run ends, the window in front
    // closes now and every window that comes to the front after it, until the run is over.
    void EndFromSignal(int signalNumber);

private:
    static int g_appEndingSignal();
    // Closes the window in front: the modal window on top, or a popup menu over it.
    static void CloseWindowInFront();
    // Saves what a failed save of the run left unsaved; while it fails, asks whether to try
    // again (after making room) or to quit without saving. False when the changes stay unsaved.
    bool SaveBeforeQuitting();

    int m_endingSignal = 0;
    int m_exitStatus = 0;
    // Both live until the teardown has ended, so that a box the teardown opens closes too.
    std::unique_ptr<platform::TerminationSignals> m_signals;
    std::unique_ptr<QTimer> m_closer;
};

// The one application object of the main program, while it exists.
extern CTavinApp* g_app;
