#pragma once

#include <QDialog>

#include <memory>
#include <string>

#include "choose/EditorControls.h"
#include "platform/Geometry.h"

class CAssetBase;
class CBucketDisplay;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace choose {
class InputSurface;
}

// The image editor "Edit your image": one picture item, shown as a copy in a single-item view,
// takes non-destructive edits (automatic correction, sharpen, despeckle, sepia, black and
// white, mirror, brightness and contrast steps, quarter turns, red-eye fixes and one zoom,
// rotate and move edit driven by three drag tools) and a new rank, topic and caption. Every
// control's object name is its control id ("1022", ...).
//
//     CEditDlg editor(&item, parentWindow);
//     editor.SetViewRect(rect);          // optional: the picture view's size
//     editor.SetCopyOnlyRequest(true);   // optional: offer "Apply to Work Area copy only"
//     if (editor.exec() == CEditDlg::kResultOk) {
//         item.CopyFrom(*editor.GetEditedItem());
//         const bool copyOnly = editor.CopyOnlyResult();
//     }
//
// The caller's item is never changed: on OK it takes the edited copy from the editor before
// the editor goes; on Cancel the copy is dropped. The picture file is decoded once when the
// editor opens and kept until it closes.
class CEditDlg : public QDialog {
public:
    static constexpr int kResultOk = 1;
    static constexpr int kResultCancel = 2;
    static constexpr int kHelpTimer = 2;
    // The picture view when the caller gives none.
    static constexpr platform::Rect kDefaultViewRect{266, 10, 1020, 764};
    static constexpr float kMinimumScale = 0.001f;

    enum Tool { kNoTool, kZoomTool, kRotateTool, kMoveTool };

    explicit CEditDlg(CAssetBase* item, QWidget* parent = nullptr);
    ~CEditDlg() override;

    // Before exec(): the size of the picture view (its place is the dialog's layout's). Where
    // the dialog would not fit whole on the screen of its owner, the view gives way.
    void SetViewRect(const platform::Rect& rect) { m_viewRect = rect; }
    // Before exec(): show the copy-only box (only ever for an item of the collection).
    void SetCopyOnlyRequest(bool request) { m_copyOnlyRequest = request; }
    bool CopyOnlyResult() const { return m_copyOnlyResult; }
    // The edited copy: the view's first item (null when there is none).
    CAssetBase* GetEditedItem() const;
    CBucketDisplay& View() const { return *m_view; }
    QWidget* ViewWindow() const;

    // The drag tools' state, as the view uses it.
    Tool CurrentTool() const { return m_tool; }
    bool RedEyeArmed() const { return m_redEye; }
    bool Dragging() const { return m_dragging; }
    float Scale() const { return m_scale; }
    float Angle() const { return m_angle; }
    float OffsetX() const { return m_offsetX; }
    float OffsetY() const { return m_offsetY; }

    void done(int result) override;
    // OK and Enter store the texts; Cancel, Escape and closing the window change nothing.
    void accept() override { OnOK(); }
    void reject() override { done(kResultCancel); }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct EditBox {
        int id;
        int type;
        const char* text;
        void (CBucketDisplay::*apply)();
        QCheckBox* box;
    };

    void BuildControls();
    QWidget* BuildToolPanel();
    QWidget* BuildDetailsPanel();
    void FitToScreen();
    void OnInitDialog();

    void OnEditBox(EditBox& box);
    void OnBrightness(int delta);
    void OnContrast(int delta);
    void OnTurn(int degrees);
    void OnTool(Tool tool);
    void OnRedEye();
    void OnRank(int rank);
    void OnRestore();
    void OnOK();

    void OnViewPress(QMouseEvent* event);
    void OnViewMove(QMouseEvent* event);
    void OnViewRelease(QMouseEvent* event);
    void ApplySRT();
    void RotateTo(int rx, int ry);
    void KeepSat(bool keep);
    void ShowToolState();
    void UpdateCursor();
    int ViewWidth() const;
    int ViewHeight() const;

    CAssetBase* m_item;  // the caller's; never changed
    std::unique_ptr<CBucketDisplay> m_view;
    platform::Rect m_viewRect;
    bool m_copyOnlyRequest = false;
    bool m_copyOnlyResult = false;
    int m_copyOnlyInitial = 1;
    bool m_initialised = false;

    float m_scale = 1.0f;
    float m_angle = 0.0f;
    float m_offsetX = 0.0f;
    float m_offsetY = 0.0f;
    Tool m_tool = kNoTool;
    bool m_dragging = false;
    bool m_redEye = false;
    platform::Point m_lastDrag;
    std::string m_topic;

    choose::InputSurface* m_viewWindow = nullptr;
    // The picture view, and under it the tips' panel where the controls beside it leave no room.
    QVBoxLayout* m_viewColumn = nullptr;
    choose::HelpTip m_helpTip;
    EditBox m_boxes[6];
    choose::RankRadios m_ranks;
    QPushButton* m_zoom = nullptr;
    QPushButton* m_rotate = nullptr;
    QPushButton* m_move = nullptr;
    QPushButton* m_redEyeButton = nullptr;
    QComboBox* m_topicBox = nullptr;
    QLineEdit* m_caption = nullptr;
    QCheckBox* m_copyOnly = nullptr;
};
