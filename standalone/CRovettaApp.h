#pragma once

#include <functional>
#include <string>

class CHowToPlayDlg;
class CPlayerDlg;
struct ShowFolderList;

// The stand-alone player's application object: takes a show file from the command line or a
// file dialog, asks how to play it and plays it: as a slide show followed by the other show
// files of its folder, as a tile game over each of its pictures, or as mosaics of them built
// from the collection. Whatever happens, everything it made is torn down before it returns.
class CRovettaApp {
public:
    // The folder the file dialog showed last, in the program's profile.
    static constexpr char kFolderValue[] = "RovettaFolder";

    CRovettaApp();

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

    // What the run did, for the caller and the tests.
    enum class Ending { Played, NoShowChosen };
    Ending ending = Ending::Played;
    int choice = 0;
};
