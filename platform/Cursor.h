#pragma once

class QWidget;

namespace platform {

// The cursor's show counter, kept by us: showing adds one, hiding takes one away, and the
// cursor is blank over every window of the program while the counter is below 0. Callers
// balance their own calls, as with any counter.
int showCursor(bool show);
int cursorCounter();
bool cursorHidden();

// The wait cursor over a window while it lives, taken back on every way out; nothing without a
// window.
class WaitCursor {
public:
    explicit WaitCursor(QWidget* window);
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    QWidget* m_window;
};

}  // namespace platform
