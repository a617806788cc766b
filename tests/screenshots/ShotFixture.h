#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Screenshots.h"

class CDirTree;
class CLogger;
class CMainAssetDB;
class QWindow;

namespace screenshots {

// The fixture collection every shot is taken over, built once per run in a temporary folder
// that also holds the run's HOME and XDG folders, and removed again at the end.
class ShotFixture final : public ShotContext {
public:
    // Points HOME and the XDG folders into a fresh temporary folder; call before the
    // application object exists.
    static std::string prepareEnvironment();

    explicit ShotFixture(std::string tempRoot);
    ~ShotFixture() override;
    ShotFixture(const ShotFixture&) = delete;
    ShotFixture& operator=(const ShotFixture&) = delete;

    // Files the sample pictures and takes them into the database; false with the reason.
    bool build(std::string& error);

    const std::string& collectionRoot() const override { return m_root; }
    const std::string& systemFolder() const override { return m_system; }
    std::vector<CAssetBase*> items() const override;
    QImage capture(QWidget& window, int settleMs) override;
    QImage captureOnScreen(QWidget& window, bool wholeScreen, int settleMs) override;
    void settle(int ms) override;

    // Where the last captured window stood: its frame and its screen, as a line of the run's
    // report ("" when nothing was captured since the last call).
    std::string takePlacement();
    // The shown top-level windows that lay partly off their screen when a picture was taken
    // (title, frame and screen of each), since the last call.
    std::vector<std::string> takeWindowsOffScreen();
    // A window of the desktop's own (a panel), which stands outside the work area by design.
    void leaveOut(const QWindow* window) { m_leftOut.push_back(window); }

private:
    // Shows the window, lets it paint and notes where it and every other window stand.
    void showAndSettle(QWidget& window, int settleMs);

    std::string m_tempRoot;
    std::string m_root;
    std::string m_system;
    // Torn down in reverse: the database, then the log, then the folder-and-settings object.
    std::unique_ptr<CDirTree> m_tree;
    std::unique_ptr<CLogger> m_logger;
    std::unique_ptr<CMainAssetDB> m_db;
    std::string m_placement;
    std::vector<std::string> m_offScreen;
    std::vector<const QWindow*> m_leftOut;
};

}  // namespace screenshots
