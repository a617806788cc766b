#pragma once

#include <QObject>

#include <functional>
#include <map>

namespace platform {

// A window's timers, kept by the ids the screens give them. Setting an id that runs already
// restarts it with the new period and procedure. A timer without a procedure of its own goes
// to the window's handler. Periods below 10 ms run at 10 ms: the screens ask for 1 ms and
// compute all motion from the stopwatch, never from the number of ticks.
class WindowTimers final : public QObject {
public:
    using Handler = std::function<void(int id)>;

    static constexpr int kMinimumPeriodMs = 10;

    // The handler receives the ticks of timers set without a procedure.
    WindowTimers(QObject* parent, Handler windowHandler);
    ~WindowTimers() override;

    void set(int id, int periodMs, Handler procedure = {});
    // False when no timer of that id ran.
    bool kill(int id);
    void killAll();
    bool isActive(int id) const { return m_timers.count(id) != 0; }
    int period(int id) const;

    // The period a request really gets.
    static int effectivePeriod(int requestedMs);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    struct Entry {
        int qtId;
        int periodMs;
        Handler procedure;
    };
    Handler m_windowHandler;
    std::map<int, Entry> m_timers;  // by the window's id
};

}  // namespace platform
