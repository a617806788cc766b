#pragma once

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/PageOutput.h"
#include "platform/Services.h"

// Fakes for the services behind interfaces. A fresh set is installed before every test;
// a test reaches the current ones through the functions at the bottom.
namespace testsupport {

// Answers message boxes from a script; a box with no scripted answer is answered OK (or
// Cancel where there is no OK) and still recorded, so a test can assert that none was shown.
class ScriptedMessageBox final : public platform::MessageBoxService {
public:
    platform::Answer show(QWidget*, const std::string& text, const std::string& caption, platform::Buttons buttons,
                          platform::Icon) override;

    std::deque<platform::Answer> answers;
    std::vector<std::string> texts;
    std::vector<std::string> captions;
    // Called with each box's text before it is answered: what the user does while it stands.
    std::function<void(const std::string& text)> whileShown;
};

class ScriptedFilePicker final : public platform::FilePickerService {
public:
    platform::FileDialogResult run(QWidget*, const platform::FileDialogRequest& request) override;

    std::deque<platform::FileDialogResult> results;  // an empty script cancels
    std::vector<platform::FileDialogRequest> requests;
};

class RecordingSound final : public platform::SoundService {
public:
    void play(const std::string& path, bool asynchronous) override { played.emplace_back(path, asynchronous); }
    std::vector<std::pair<std::string, bool>> played;
};

class RecordingShell final : public platform::ShellService {
public:
    bool open(const std::string& target) override;
    bool openFolder(const std::string& folder) override;
    bool setWallpaper(const std::string& path) override;

    bool answer = true;
    std::vector<std::string> opened;
    std::vector<std::string> folders;
    std::vector<std::string> wallpapers;
};

class FakeClock final : public platform::ClockService {
public:
    int64_t now() override { return nowValue; }
    double counterSeconds() override { return counter; }
    void advance(double seconds) { counter += seconds; }

    int64_t nowValue = 1073304000;  // 2004-01-05 12:00 UTC
    double counter = 1000.0;
};

// Hands out a scripted sequence, then repeats its last value (0 when empty).
class FakeRandom final : public platform::RandomService {
public:
    void seed(uint32_t value) override { seeds.push_back(value); }
    int next() override;

    std::deque<int> values;
    std::vector<uint32_t> seeds;

private:
    int m_last = 0;
};

// Hands out cookies 1, 2, ... and keeps the ones not yet released.
class RecordingScreenSaver final : public platform::ScreenSaverService {
public:
    uint32_t inhibit(const std::string& reason) override;
    void uninhibit(uint32_t cookie) override;

    std::vector<uint32_t> active;
    std::vector<std::string> reasons;

private:
    uint32_t m_next = 1;
};

// Records every launch and answers from a script (0, a normal end, when the script is empty).
class RecordingLauncher final : public platform::ProcessLaunchService {
public:
    int runAndWait(const std::string& executable, const std::vector<std::string>& argv) override;

    struct Launch {
        std::string executable;
        std::vector<std::string> argv;
    };
    std::vector<Launch> launches;
    std::deque<int> results;
};

// Keeps every printed page in memory. Its pages are small (a page of 1020 x 1320 pixels unless a
// test sets another size), its printer list is empty, and a test may make a job or a page refuse
// to start, or a job fail at its end.
class RecordingPageOutput final : public platform::PageOutputService {
public:
    struct Job {
        std::string name;
        platform::PageSetup setup;
        std::vector<QImage> pages;
        std::vector<platform::PageFacing> facings;  // how each page was sent
        bool ended = false;
        bool aborted = false;
    };

    std::vector<platform::PrinterEntry> printers() override { return printerList; }
    std::vector<std::string> pdfPapers() override { return {"Letter", "A4"}; }
    std::string defaultPdfPaper() override { return "Letter"; }
    std::optional<platform::PageMetrics> measure(const platform::PageSetup& setup) override;
    std::unique_ptr<platform::PageJob> startDocument(const platform::PageSetup& setup,
                                                     const std::string& name) override;

    std::vector<platform::PrinterEntry> printerList;
    platform::PageMetrics metrics{1020, 1320};
    bool measureFails = false;
    // Numbers (0-based, counted over every start asked for) of the jobs that will not start,
    // whose page will not start, and whose end fails.
    std::vector<int> refuseDocuments;
    std::vector<int> refusePages;
    std::vector<int> failEnds;
    int documentsAsked = 0;
    std::vector<std::string> refusedNames;
    std::vector<Job> jobs;
    // Called as each page starts: what the screen shows while the page is composed.
    std::function<void()> onPageStart;
};

// Installs a fresh set of fakes (done before every test by the test main).
void installFakes();

ScriptedMessageBox& messageBoxes();
ScriptedFilePicker& filePicker();
RecordingSound& sounds();
RecordingShell& shell();
FakeClock& clock();
FakeRandom& random();
RecordingScreenSaver& screenSaver();
RecordingLauncher& launcher();
RecordingPageOutput& pageOutput();

// Where the build laid out the program data.
std::string systemDataFolder();

}  // namespace testsupport
