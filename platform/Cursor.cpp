/*
 * A program-wide counter decides whether the cursor is blank. Only a crossing of zero pushes or
 * pops Qt's blank override cursor, so exactly one entry is ever on that stack. WaitCursor sets a
 * single window's own cursor and unsets it again.
 */
#include "platform/Cursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <QWidget>

namespace platform {

namespace {

int g_counter = 0;

}  // namespace

int showCursor(bool show)
{
    const bool wasHidden = g_counter < 0;
    g_counter += show ? 1 : -1;
    const bool hidden = g_counter < 0;
    // Without an application object, only the counter changes.
    if (hidden != wasHidden && qGuiApp) {
        if (hidden)
            QGuiApplication::setOverrideCursor(Qt::BlankCursor);
        else
            QGuiApplication::restoreOverrideCursor();
    }
    return g_counter;
}

int cursorCounter() { return g_counter; }

bool cursorHidden() { return g_counter < 0; }

WaitCursor::WaitCursor(QWidget* window) : m_window(window)
{
    if (m_window)
        m_window->setCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor()
{
    if (m_window)
        m_window->unsetCursor();
}

}  // namespace platform
