/*
 * Maps the screens' timer ids to Qt timers started on this object. timerEvent finds an entry by
 * its Qt id and calls its own procedure or, if it has none, the window handler. The map is the
 * only state, and the destructor stops every timer still in it.
 */
#include "platform/Timers.h"

#include <QTimerEvent>

namespace platform {

WindowTimers::WindowTimers(QObject* parent, Handler windowHandler)
    : QObject(parent), m_windowHandler(std::move(windowHandler))
{
}

WindowTimers::~WindowTimers() { killAll(); }

// 1 ms becomes 10, while 10 and 25 stay as asked.
int WindowTimers::effectivePeriod(int requestedMs) { return requestedMs < kMinimumPeriodMs ? kMinimumPeriodMs : requestedMs; }

void WindowTimers::set(int id, int periodMs, Handler procedure)
{
    kill(id);
    const int period = effectivePeriod(periodMs);
    // startTimer returns 0 when it fails; the id is then left out, so isActive() is false.
    const int qtId = startTimer(period, Qt::PreciseTimer);
    if (qtId != 0)
        m_timers[id] = Entry{qtId, period, std::move(procedure)};
}

bool WindowTimers::kill(int id)
{
    const auto it = m_timers.find(id);
    if (it == m_timers.end())
        return false;
    killTimer(it->second.qtId);
    m_timers.erase(it);
    return true;
}

void WindowTimers::killAll()
{
    for (const auto& [id, entry] : m_timers)
        killTimer(entry.qtId);
    m_timers.clear();
}

int WindowTimers::period(int id) const
{
    const auto it = m_timers.find(id);
    return it == m_timers.end() ? 0 : it->second.periodMs;
}

void WindowTimers::timerEvent(QTimerEvent* event)
{
    for (const auto& [id, entry] : m_timers) {
        if (entry.qtId != event->timerId())
            continue;
        // The tick may kill or reset this very timer (or others), so nothing of the table is
        // used after the call.
        const int ownId = id;
        // Copied out, because the handler may erase or replace the entry that holds the procedure.
        const Handler handler = entry.procedure ? entry.procedure : m_windowHandler;
        if (handler)
            handler(ownId);
        return;
    }
}

}  // namespace platform
