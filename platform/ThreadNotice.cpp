/*
 * Queued self-connection: arrived() may be emitted on any thread; m_handler runs later in this
 * object's thread.
 */
#include "platform/ThreadNotice.h"

#include <utility>

namespace platform {

ThreadNotice::ThreadNotice(std::function<void(int)> handler) : m_handler(std::move(handler))
{
    connect(this, &ThreadNotice::arrived, this, [this](int value) { m_handler(value); }, Qt::QueuedConnection);
}

}  // namespace platform
