#pragma once

#include <functional>

// The main program's application object: creates the objects that live for the whole run,
// runs the main screen, and tears everything down again in a fixed order.
class CTavinApp {
public:
    CTavinApp();
    ~CTavinApp();
    CTavinApp(const CTavinApp&) = delete;
    CTavinApp& operator=(const CTavinApp&) = delete;

    // Creates the process-wide objects and settings.
    void PreInit();
    // Runs the whole program; returns false, as the program ends when it returns.
    bool InitInstance();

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
};

// The one application object of the main program, while it exists.
extern CTavinApp* g_app;
