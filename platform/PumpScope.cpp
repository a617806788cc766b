/*
 * Lets a loop running inside a handler pump the event queue itself while it watches the whole
 * application's input. Each scope raises a per-thread nesting count for its lifetime. For any
 * policy but Plain, and only when an application object exists, it also installs a Filter on that
 * application. The Filter notes or takes away key and pointer events according to the policy. The
 * owning loop calls pumpOnce between its steps and reads what was noted, and clearInput forgets
 * it.
 */
#include "platform/PumpScope.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThread>

#include <cstdlib>

#include "platform/VirtualKeys.h"
#include "platform/WindowSurface.h"

namespace platform {

namespace {

// Live scopes on this thread, Plain ones included; each thread keeps its own count.
thread_local int t_depth = 0;

}  // namespace

class PumpScope::Filter final : public QObject {
public:
    Filter(PumpPolicy policy, int moveLimit)
        : m_policy(policy), m_moveLimit(moveLimit), m_loopLevel(QThread::currentThread()->loopLevel())
    {
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        // Input that arrives while a deeper event loop runs belongs to it: a dialog opened from
        // inside this loop (an open or options dialog over a show) takes its own Escape, which
        // must not end the show once the dialog has closed.
        if (QThread::currentThread()->loopLevel() > m_loopLevel)
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return onKey(static_cast<QKeyEvent&>(*event));
        case QEvent::MouseMove:
            return onMove(static_cast<QMouseEvent&>(*event));
        default:
            return false;
        }
    }

    bool escapeSeen = false;
    bool keySeen = false;
    int lastKey = 0;
    bool endRequested = false;
    QPoint origin;

private:
    // Returning true takes the event away from its window. SwallowKeys takes only presses, so
    // releases still arrive; EndOnInput takes both presses and releases.
    bool onKey(const QKeyEvent& key)
    {
        const bool press = key.type() == QEvent::KeyPress;
        switch (m_policy) {
        case PumpPolicy::NoteEscape:
            if (press && key.key() == Qt::Key_Escape)
                escapeSeen = true;
            return false;
        case PumpPolicy::SwallowKeys:
            if (!press)
                return false;
            keySeen = true;
            lastKey = virtualKeyFor(key.key(), key.modifiers());
            return true;
        case PumpPolicy::EndOnInput:
            endRequested = true;
            return true;
        case PumpPolicy::Plain:
            return false;
        }
        return false;
    }

    bool onMove(const QMouseEvent& move)
    {
        if (m_policy != PumpPolicy::EndOnInput)
            return false;
        // Example with origin (100,100) and limit 4: a move to (104,100) is still taken away but
        // changes nothing, while a move to (105,100) asks for the end.
        const QPoint at = move.globalPosition().toPoint();
        if (std::abs(at.x() - origin.x()) > m_moveLimit || std::abs(at.y() - origin.y()) > m_moveLimit)
            endRequested = true;
        return true;
    }

    PumpPolicy m_policy;
    int m_moveLimit;
    int m_loopLevel;  // the event loops running where the scope began
};

PumpScope::PumpScope(PumpPolicy policy, int moveLimit) : m_policy(policy)
{
    ++t_depth;
    // With no filter, the getters answer false and 0, and clearInput and setPointerOrigin do
    // nothing.
    if (policy != PumpPolicy::Plain && QCoreApplication::instance()) {
        m_filter = std::make_unique<Filter>(policy, moveLimit);
        m_filter->origin = QCursor::pos();
        QCoreApplication::instance()->installEventFilter(m_filter.get());
    }
}

PumpScope::~PumpScope()
{
    // When the application is already gone there is nothing to remove from; the filter is then
    // only destroyed.
    if (m_filter && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(m_filter.get());
    --t_depth;
}

void PumpScope::pumpOnce()
{
    if (paintInProgress())
        return;
    // Delivers only what is queued now and does not wait for more, so the caller's loop keeps
    // stepping.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool PumpScope::escapeSeen() const { return m_filter && m_filter->escapeSeen; }
bool PumpScope::keySeen() const { return m_filter && m_filter->keySeen; }
int PumpScope::lastKey() const { return m_filter ? m_filter->lastKey : 0; }
bool PumpScope::endRequested() const { return m_filter && m_filter->endRequested; }

void PumpScope::clearInput()
{
    if (!m_filter)
        return;
    m_filter->escapeSeen = false;
    m_filter->keySeen = false;
    m_filter->lastKey = 0;
    m_filter->endRequested = false;
}

void PumpScope::setPointerOrigin(QPoint globalPosition)
{
    if (m_filter)
        m_filter->origin = globalPosition;
}

int PumpScope::depth() { return t_depth; }

}  // namespace platform
