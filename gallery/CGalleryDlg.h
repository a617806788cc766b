#pragma once

#include <QWindow>

#include <functional>
#include <memory>
#include <string>

#include "gallery/CCamera.h"

class CAssetBucketDB;
class CMainAssetDB;
class World;

// Where the cursor goes when the visitor moves it: y held within the middle half of the
// screen, x wrapping round at the edges (so the view can turn without end).
struct CursorPlace {
    int x = 0;
    int y = 0;
};
CursorPlace WrapCursor(int x, int y, int width, int height);

// The gallery's only window: frameless and maximised, it creates the world on its first expose
// and runs the frame loop, turning the mouse and keys into the camera's input: the left button
// walks forward (strafes left with Shift), the right one back (strafes right with Shift), the
// middle one walks three times as fast, Escape leaves, F1 shows the About box.
class CGalleryDlg : public QWindow {
    Q_OBJECT
public:
    struct Setup {
        std::string systemFolder;
        CAssetBucketDB* exhibition = nullptr;
        // Where frames take random items from when the exhibition is empty.
        const CMainAssetDB* collection = nullptr;
        int screenWidth = 0;
        int screenHeight = 0;
        // Frames to draw before the loop ends by itself (0: until Escape); for tests.
        int frameLimit = 0;
        // Called with the world just before it goes (tests read its last frame here).
        std::function<void(World&)> beforeTeardown;
    };

    explicit CGalleryDlg(Setup setup);
    ~CGalleryDlg() override;

    // Shows the window and returns when the gallery ends: 0.
    int DoModal();
    // The world while its frame loop may run: null before and during its load and once it has gone.
    const World* world() const { return m_world.get(); }

    CameraInput input;

protected:
    void exposeEvent(QExposeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void RunWorld();
    // Escape or a close: the frame loop ends, or the load while it runs; before the world is made
    // (the window not painted yet) the gallery ends without one.
    void EndAsked();
    void ShowAbout();
    bool Walking() const;

    Setup m_setup;
    std::unique_ptr<World> m_world;
    bool m_firstPaint = true;
    // While the world loads (behind its loading window) Escape or a close asks the load to stop.
    bool m_loading = false;
    bool m_stopAsked = false;
    bool m_done = false;
};
