#pragma once

#include <QDialog>
#include <QTimer>

#include <atomic>
#include <memory>
#include <string>

#include "choose/EditorControls.h"
#include "platform/Geometry.h"

class CAssetBase;
class CVidEdit;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace choose {
class InputSurface;
}

// "Video Preview and Clip Maker": plays one video item, lets the user mark a clip on a
// position bar (start and end handles, a marker that follows the playback), plays the clip,
// shows it full screen, writes it to a new AVI file, and sets the item's rank, topic and
// caption. Every control's object name is its control id ("1029", ...). The desktop's screen
// saver stays off while the dialog exists.
//
//     CVidEditDlg preview(&item, item.path, parentWindow);
//     preview.SetCopyOnlyRequest(true);   // optional: offer "Apply to Work Area copy only"
//     if (preview.exec() == CVidEditDlg::kResultOk) {
//         // item.topic, item.caption and item.rank are written
//         const bool copyOnly = preview.CopyOnlyResult();
//     }
class CVidEditDlg : public QDialog {
public:
    static constexpr int kResultOk = 1;
    static constexpr int kResultCancel = 2;
    static constexpr int kHelpTimer = 14;
    // The position bar in its own window: 401 pixels long, the handles below it.
    static constexpr platform::Rect kBarRect{12, 2, 413, 22};
    static constexpr int kHandleSide = 10;

    CVidEditDlg(CAssetBase* item, const std::string& path, QWidget* parent = nullptr);
    ~CVidEditDlg() override;

    void SetCopyOnlyRequest(bool request) { m_copyOnlyRequest = request; }
    bool CopyOnlyResult() const { return m_copyOnlyResult; }

    // The player, made when the dialog is first shown (null before).
    CVidEdit* Player() const { return m_player.get(); }
    QWidget* BarWindow() const;
    QWidget* VideoWindow() const;
    float SecondsPerPixel() const { return m_secondsPerPixel; }
    const platform::Rect& StartHandle() const { return m_startHandle; }
    const platform::Rect& EndHandle() const { return m_endHandle; }
    const platform::Rect& Marker() const { return m_marker; }
    bool PlaybackLoopRunning() const { return m_loop.isActive(); }
    bool Exporting() const { return m_exporting; }
    // The text the export last wrote over the bar ("Percent Complete: 40", ...).
    const std::string& ExportText() const { return m_exportText; }

    // Runs the export as "Export Clip..." does, to the path (already chosen).
    void ExportTo(const std::string& path);

    void done(int result) override;
    void accept() override { OnOK(); }
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildControls();
    void OnInitDialog();
    void OpenPlayer();

    void OnPlay();
    void OnStop();
    void OnPause();
    void OnFullScreen();
    void OnClearEdit();
    void OnExport();
    void OnRank(int rank);
    void OnOK();
    void OnKey(int qtKey);

    void OnBarPress(QMouseEvent* event);
    void OnBarMove(QMouseEvent* event);
    void OnBarRelease(QMouseEvent* event);
    void StartLoop();
    void StopLoop();
    void OnLoopTick();
    void MoveMarker(int x);
    void DrawBar();
    void DrawExportText(const std::string& text);
    void SetBusy(bool busy);
    float MarkAt(int x) const;

    CAssetBase* m_item;  // written on OK only
    std::string m_path;
    choose::HelpTip m_helpTip;
    std::unique_ptr<CVidEdit> m_player;
    uint32_t m_screenSaverCookie = 0;

    platform::Rect m_marker;
    platform::Rect m_startHandle;
    platform::Rect m_endHandle;
    float m_secondsPerPixel = 1.0f;
    bool m_seeking = false;
    bool m_draggingStart = false;
    bool m_draggingEnd = false;
    bool m_closing = false;
    bool m_copyOnlyRequest = false;
    bool m_copyOnlyResult = true;
    int m_rank = 0;
    bool m_initialised = false;
    bool m_exporting = false;
    std::atomic<bool> m_cancelExport{false};
    std::string m_exportText;
    QTimer m_loop;  // the playback loop: presents frames and moves the marker

    choose::InputSurface* m_videoWindow = nullptr;
    choose::InputSurface* m_barWindow = nullptr;
    choose::RankRadios m_ranks;
    QPushButton* m_pause = nullptr;
    QPushButton* m_fullScreen = nullptr;
    QComboBox* m_topicBox = nullptr;
    QLineEdit* m_caption = nullptr;
    QCheckBox* m_copyOnly = nullptr;
};
