/*
 * Wraps the programs' private window messages in Qt events of one registered type and queues them,
 * ignoring a null window.
 */
#include "platform/WindowMessages.h"

#include <QCoreApplication>

namespace platform {

WindowMessage::WindowMessage(int message, intptr_t wParam, intptr_t lParam)
    : QEvent(eventType()), m_message(message), m_wParam(wParam), m_lParam(lParam)
{
}

QEvent::Type WindowMessage::eventType()
{
    // Registered on the first call only, so every message shares this one type.
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

void postMessage(QObject* window, int message, intptr_t wParam, intptr_t lParam)
{
    if (window)
        QCoreApplication::postEvent(window, new WindowMessage(message, wParam, lParam));
}

}  // namespace platform
