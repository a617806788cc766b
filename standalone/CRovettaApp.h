#pragma once

#include <functional>
#include <memory>
#include <string>

class CHowToPlayDlg;
class CPlayerDlg;
class QTimer;
struct ShowFolderList;
namespace platform {
class TerminationSignals;
}

// The stand-alone player's application object: takes a show file from the command line or a
// file dialog, asks how to play it and plays it: as a slide show followed by the other show
// files of its folder, as a tile game over each of its pictures, or as mosaics of them built
// from the collection. Whatever happens, everything it made is torn down before it returns.
//
// SIGTERM, SIGINT and SIGHUP end the run in order: what is on screen closes, the shows'
// unpacked files go with the windows that read them, and the program ends normally.
class CRovettaApp {
public:
    // The folder the file dialog showed last, in the program's profile.
    static constexpr char kFolderValue[] = "RovettaFolder";

    CRovettaApp();
    ~CRovettaApp();
    CRovettaApp(const CRovettaApp&) = delete;
    CRovettaApp& operator=(const CRovettaApp&) = delete;

    // The whole run; the show path comes from the command line ("" for none). Returns false,
    // as the program ends when it returns.
    bool InitInstance(const std::string& commandLinePath);

    // The show path: the command line's, made absolute, or the file dialog's choice ("" when
    // cancelled), whose folder the profile then remembers.
    std::string ChooseShow(const std::string& commandLinePath);
    // The play list of the chosen file's folder; the chosen file is always on it.
    static ShowFolderList PlayListFor(const std::string& showPath);

    void PlaySlideShow(const std::string& showPath);
    // One game per picture of the show; the congratulation when every one was solved unaided.
    int PlayTileGames(const std::string& showPath);
    int PlayMosaics(const std::string& showPath);

    // The modal runs, real unless a test puts its own.
    std::function<void(CHowToPlayDlg& dialog)> runHowToPlay;
    std::function<void(CPlayerDlg& player)> runPlayer;
    // Lowers the calling thread for the whole run, so that the player yields to every other
    // program. Real unless a test puts its own: a test plays in its own thread, which, lowered,
    // would get only scraps of the processor beside busy neighbours and stall.
    std::function<void()> lowerPriority;

    // What a signal does: every window on screen closes, and nothing more opens.
    void EndFromSignal(int signalNumber);
    // The signal that ended the run, 0 for none.
    int endingSignal() const { return m_endingSignal; }

    // What the run did, for the caller and the tests.
    enum class Ending { Played, NoShowChosen, Signalled };
    Ending ending = Ending::Played;
    int choice = 0;

private:
    void Run(const std::string& commandLinePath);
    static void CloseModalWindows();

    std::unique_ptr<platform::TerminationSignals> m_signals;
    // After a signal, closes each modal window that still opens until the run has returned.
    std::unique_ptr<QTimer> m_closer;
    int m_endingSignal = 0;
};
