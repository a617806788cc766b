#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QFileDialog;
class QFont;
class QString;
class QWidget;

namespace platform {

class PageOutputService;

// Buttons and answers of a message box. Dialog results elsewhere are 1 (OK) and 2 (Cancel);
// these answers keep the same numbers for OK and Cancel.
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class Icon { None, Information, Warning, Error, Question };
enum class Answer { Ok = 1, Cancel = 2, Retry = 4, Yes = 6, No = 7 };

class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    virtual Answer show(QWidget* parent, const std::string& text, const std::string& caption, Buttons buttons,
                        Icon icon) = 0;
};

struct FileDialogRequest {
    enum class Mode { OpenOne, OpenMany, Save, Folder };
    Mode mode = Mode::OpenOne;
    std::string title;
    std::string startFolder;
    std::string fileName;       // proposed name for Save
    std::string filter;         // "Text (pat; pat)|pat; pat|All Files (*.*)|*.*||"
    std::string defaultSuffix;  // "jpg"
    // Save: ask before a chosen file that exists is replaced. Off where the caller never
    // replaces one (its save takes a free name instead).
    bool confirmOverwrite = true;
};

struct FileDialogResult {
    bool accepted = false;
    std::vector<std::string> files;  // chosen files (or the folder, in Folder mode)
    std::string folder;              // the folder the dialog showed last
};

class FilePickerService {
public:
    virtual ~FilePickerService() = default;
    virtual FileDialogResult run(QWidget* parent, const FileDialogRequest& request) = 0;
};

class SoundService {
public:
    virtual ~SoundService() = default;
    // Plays a WAV file. Synchronous play blocks without pumping for at most the sound's
    // length; without an audio device it does not wait.
    virtual void play(const std::string& path, bool asynchronous) = 0;
};

class ShellService {
public:
    virtual ~ShellService() = default;
    // Opens an http/https address or an existing file with the desktop's handler.
    virtual bool open(const std::string& target) = 0;
    // Opens the target as open() does and calls failed, on this thread, when nothing opened
    // it: at once when no opener could be started, or later, when the desktop's opener ended
    // without finding a program for it (no browser, no handler). By default only the first.
    virtual void openOrReport(const std::string& target, std::function<void()> failed);
    // Shows a folder in the desktop's file manager.
    virtual bool openFolder(const std::string& folder) = 0;
    // Shows the folder as openFolder does and calls failed, on this thread, when nothing showed
    // it: at once for a folder that is not there or an opener that could not start, or when the
    // desktop's opener ended without finding a file manager. By default only the first.
    virtual void openFolderOrReport(const std::string& folder, std::function<void()> failed);
    // Makes a picture file the desktop wallpaper; false where the desktop offers no way.
    virtual bool setWallpaper(const std::string& path) = 0;
};

class ClockService {
public:
    virtual ~ClockService() = default;
    // Seconds since 1970 UTC.
    virtual int64_t now() = 0;
    // The high-resolution counter in seconds; only differences mean anything.
    virtual double counterSeconds() = 0;
};

class RandomService {
public:
    virtual ~RandomService() = default;
    virtual void seed(uint32_t value) = 0;
    // 0 to 32767, like the C runtime's generator.
    virtual int next() = 0;
};

class ScreenSaverService {
public:
    virtual ~ScreenSaverService() = default;
    // Keeps the desktop's screen saver and blanking off until uninhibit; returns a cookie for
    // it, 0 when the desktop offers no way (no session bus): then nothing else happens.
    virtual uint32_t inhibit(const std::string& reason) = 0;
    virtual void uninhibit(uint32_t cookie) = 0;
};

class ProcessLaunchService {
public:
    virtual ~ProcessLaunchService() = default;
    // Starts the executable with the argument vector (argv[0] the name the program sees, then
    // its arguments, each passed as it is: no shell ever reads them) and waits until it ends.
    // Meanwhile the program's windows keep repainting, but their input is ignored. The exit
    // code, or -1 when the program could not be started or did not end normally.
    virtual int runAndWait(const std::string& executable, const std::vector<std::string>& argv) = 0;
};

// The process-wide service set. Real implementations by default; tests install fakes.
// The setters take ownership; passing null restores the real service.
class Services {
public:
    static MessageBoxService& messageBox();
    static FilePickerService& filePicker();
    static SoundService& sound();
    static ShellService& shell();
    static ClockService& clock();
    static RandomService& random();
    static ProcessLaunchService& processLaunch();
    // Seeds the random source from the clock, the first time it is asked for the source that
    // is installed (so once a run for the real one, and afresh for each source a test installs).
    static void seedRandomFromClockOnce();
    static ScreenSaverService& screenSaver();
    // Printers and PDF files (PageOutput.h).
    static PageOutputService& pageOutput();

    static void setMessageBox(std::unique_ptr<MessageBoxService> s);
    static void setFilePicker(std::unique_ptr<FilePickerService> s);
    static void setSound(std::unique_ptr<SoundService> s);
    static void setShell(std::unique_ptr<ShellService> s);
    static void setClock(std::unique_ptr<ClockService> s);
    static void setRandom(std::unique_ptr<RandomService> s);
    static void setScreenSaver(std::unique_ptr<ScreenSaverService> s);
    static void setProcessLaunch(std::unique_ptr<ProcessLaunchService> s);
    static void setPageOutput(std::unique_ptr<PageOutputService> s);
};

// Starts a program as ProcessLaunchService::runAndWait does, and waits for it the same way,
// with a file as its standard input ("" leaves the program's own). Always the real launch: a
// test puts a program of its own where the executable is looked for.
int runProgramWithInput(const std::string& executable, const std::vector<std::string>& argv,
                        const std::string& inputFile);

// The full path of an executable found by its bare name on PATH, then in the extra folders
// (system programs such as sendmail often live outside a user's PATH); "" when there is none.
std::string findExecutable(const std::string& name, const std::vector<std::string>& extraFolders = {});

// The dialog the real file picker runs for a request, set up but not shown (the screenshot
// program shows it as it is).
std::unique_ptr<QFileDialog> makeFileDialog(QWidget* parent, const FileDialogRequest& request);

// The width a message box takes at least, so that the window manager can show its whole
// title (in a font like the box's) beside its buttons.
int messageBoxWidthForTitle(const QString& title, const QFont& font);

// Shorthand for the common case.
Answer messageBox(QWidget* parent, const std::string& text, const std::string& caption,
                  Buttons buttons = Buttons::Ok, Icon icon = Icon::None);

// Translates a Windows-style filter ("Text (p)|p; q|All Files (*.*)|*.*||") into Qt name
// filters ("Text (p) (p q)", ...). Patterns match without regard to case in our dialogs.
std::vector<std::string> qtNameFilters(const std::string& filter);

}  // namespace platform
