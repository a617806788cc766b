#pragma once

#include <QEvent>

#include <cstdint>

class QObject;

namespace platform {

// The programs' private window messages travel as posted events of one type of our own, each
// carrying its message number and two parameters, so the numbers stay those the screens know.
inline constexpr int kWmUser = 0x0400;
// A screen animation has ended (WM_USER+201); screens show their help tip again.
inline constexpr int kWmUser201AnimationEnded = kWmUser + 201;

class WindowMessage final : public QEvent {
public:
    WindowMessage(int message, intptr_t wParam, intptr_t lParam);

    static QEvent::Type eventType();

    int message() const { return m_message; }
    intptr_t wParam() const { return m_wParam; }
    intptr_t lParam() const { return m_lParam; }

private:
    int m_message;
    intptr_t m_wParam;
    intptr_t m_lParam;
};

// Queues a message for the window; it is delivered by the event loop (or a pump) later,
// never during this call. A null window takes nothing.
void postMessage(QObject* window, int message, intptr_t wParam = 0, intptr_t lParam = 0);

}  // namespace platform
