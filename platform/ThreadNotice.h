#pragma once

#include <QObject>

#include <functional>

namespace platform {

// A worker thread's word to the thread that made the notice: notify() may be called on any
// thread, and the handler then runs on the maker's thread, from its event loop, with the value
// given. A notice that is gone takes the words still on their way with it, so a handler never
// runs for an object that has ended. The value travels in Qt's own queued signal: the worker
// allocates nothing that the maker's thread reads afterwards (memory handed over under Qt's
// locks alone, which a thread checker cannot see).
class ThreadNotice final : public QObject {
    Q_OBJECT
public:
    explicit ThreadNotice(std::function<void(int)> handler);
    ThreadNotice(const ThreadNotice&) = delete;
    ThreadNotice& operator=(const ThreadNotice&) = delete;

    void notify(int value) { emit arrived(value); }

signals:
    void arrived(int value);

private:
    std::function<void(int)> m_handler;
};

}  // namespace platform
