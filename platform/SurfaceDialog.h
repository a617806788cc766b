#pragma once

#include <QDialog>

#include "platform/WindowSurface.h"

namespace platform {

// A modal screen or dialog with a surface. Its results are 1 (OK) and 2 (Cancel).
//
// Long work runs inside the dialog's handlers and pumps events itself (PumpScope). While such
// a loop is on the stack the dialog must not end under it: closing the window, reject() and
// Escape only set the close code and start the timer whose tick ends the dialog; the loop
// sees the close code between its steps and returns. Windows are deleted only after exec()
// has returned.
class SurfaceDialog : public QDialog, public WindowSurface {
public:
    static constexpr int kResultOk = 1;
    static constexpr int kResultCancel = 2;
    // Close codes the loops test: none yet, a normal end, cancelled.
    static constexpr int kCloseNone = 0;
    static constexpr int kCloseNormal = 1;
    static constexpr int kCloseCancelled = 2;

    explicit SurfaceDialog(QWidget* parent = nullptr);

    int closeCode() const { return m_closeCode; }
    void setCloseCode(int code) { m_closeCode = code; }
    // Sets the close code and ends the dialog with that result on the next tick of the close
    // timer, once control is back in an event loop.
    void endWithCode(int code);

    // Cancel: through the close code while a loop runs, at once otherwise.
    void reject() override;
    void accept() override;
    // While a host gives the program a window to draw into, the dialog shows inside it.
    void setVisible(bool visible) override;

    // The size a bitmap screen is drawn for: the window takes it where its screen's work area
    // holds it. Where not, fitInto gives the window the largest size of the same shape that
    // fits, and the whole screen is drawn scaled into it: its code keeps drawing and reading
    // input in the design size (logicalSize()), its clicks, hovers and drags mapped to the same
    // controls. A fixed size follows the fit. The placement (platform/DialogPlacement.h) fits
    // a screen when it places or shows it. Any other size (full screen) is drawn as it is.
    void setDesignSize(QSize size, bool fixedSize);
    QSize designSize() const { return m_designSize; }
    void fitInto(QSize room);
    // Back at the design size as fitted, after another size (full screen, say).
    void restoreDesignSize();
    // Whether the screen is drawn smaller than its design size now.
    bool drawnToFit() const;

protected:
    QSize drawingSize() const override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Closing from the window frame is a cancel; the window is never closed under a loop.
    void closeEvent(QCloseEvent* event) override;

private:
    // Pointer input in the window's coordinates carried to the design size's.
    bool deliverFitted(QEvent* event);

    QSize m_designSize;
    QSize m_fittedSize;
    bool m_fixedSize = false;
    int m_closeCode = kCloseNone;
    bool m_ending = false;
};

}  // namespace platform
