#pragma once

#include <QDialog>

// The small window that stands in front while the next screen loads its content: "Setting up
// next mode. Please be patient...". Modeless; the main screen owns the current one and the
// screen that receives it hides it once its content is loaded.
class CInterModeDlg : public QDialog {
public:
    static constexpr char kText[] = "Setting up next mode. Please be patient...";

    explicit CInterModeDlg(QWidget* parent = nullptr);

    // Shows the window in front, centred over the program's screen as every dialog is placed,
    // and paints it at once: the screen that follows loads without giving the window a chance
    // to paint.
    void showInFront();

    // Only the main screen and the screen that received it put the window away; Escape does not.
    void reject() override {}
};
