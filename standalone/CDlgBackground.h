#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/FullScreen.h"
#include "platform/SurfaceDialog.h"

class CAssetBucketDB;
class CBucketDisplay;

// The screen saver's run-mode window: black over the whole screen, it plays the show files of
// the configured show's folder one after another, starting with the configured one and
// wrapping round, each as its kind asks (slide show, tile game, mosaics) when its schedule lets
// it play today. The first key or pointer move ends everything; when a whole pass went by
// with nothing played, the screen-saver picture shows until input.
//
// One show plays per step of the event loop (the window never waits inside a loop of its own);
// each show's files are unpacked for it and removed again after it.
class CDlgBackground : public platform::SurfaceDialog {
public:
    static constexpr int kEndTimer = 0;

    explicit CDlgBackground(std::string showPath, QWidget* parent = nullptr);
    ~CDlgBackground() override;

    // How a show ended: played to its end, or ended by input (which ends the rotation).
    enum class Played { NotStarted, Finished, EndedByInput };
    // What plays a loaded show of each kind; the real dialogs unless a test puts its own.
    struct Players {
        std::function<Played(CBucketDisplay& show, QWidget* owner)> slideShow;
        std::function<Played(CAssetBucketDB& show, QWidget* owner)> tileGame;
        std::function<Played(CAssetBucketDB& show, QWidget* owner)> mosaics;
        std::function<void(QWidget* owner)> fallback;
    };
    Players players;
    // Told each show file as it has been read, with the number of its items (tests).
    std::function<void(const std::string& path, int items)> onShowRead;

    // Ends the rotation from outside (a signal): what plays closes, nothing more starts.
    void EndRotation();

    const std::vector<std::string>& showList() const { return m_list; }
    int showsTried() const { return m_tried; }
    bool playedSomething() const { return m_played; }
    bool endedByInput() const { return m_endedByInput; }
    bool fallbackShown() const { return m_fallbackShown; }
    bool databaseLoaded() const { return m_databaseLoaded; }

    // Goes full screen, then runs modally: exec() shows the window modal over the whole
    // screen (or the host's window).
    int exec() override;

    void onTimer(int id) override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The window the shows' windows stand over.
    QWidget* ShowOwner();
    void StartRotation();
    void Step();
    // Reads, judges and plays the show at the index; false when input ended the rotation.
    bool PlayAt(int index);
    Played PlayByKind(CAssetBucketDB& show);
    Played PlayMosaics(CAssetBucketDB& show);
    void Finish();
    void DropUnpacked();

    std::string m_showPath;
    std::vector<std::string> m_list;
    int m_index = 0;
    int m_tried = 0;
    bool m_started = false;
    bool m_played = false;
    bool m_endedByInput = false;
    bool m_endRequested = false;
    bool m_finishing = false;
    bool m_fallbackShown = false;
    bool m_databaseLoaded = false;
    bool m_cursorHidden = false;
    std::unique_ptr<CBucketDisplay> m_display;
    std::string m_unpackFolder;
    platform::FullScreenHost m_fullScreen;
};
