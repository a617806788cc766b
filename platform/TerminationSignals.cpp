/*
 * Turns SIGTERM, SIGINT and SIGHUP into a Qt signal by the self-pipe pattern. The handler writes
 * the signal number as one byte into a non-blocking pipe; a QSocketNotifier on the read end calls
 * drain() in the event loop, which empties the pipe and emits received() once. The pipe ends and
 * the earlier actions are file-scope state, so an object made while another is installed returns
 * at once, owns no notifier and reports installed() false.
 */
#include "platform/TerminationSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <cerrno>

namespace platform {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe's two ends; -1 while no object is installed. The handler reads only these.
volatile sig_atomic_t g_writeEnd = -1;
int g_readEnd = -1;
// The actions in place before installation, by the same index as kSignals; the destructor puts
// them back.
struct sigaction g_previous[3];

void onSignal(int number)
{
    // The write can change errno, which the interrupted code may be about to read.
    const int savedErrno = errno;
    const int fd = g_writeEnd;
    if (fd >= 0) {
        // Every handled signal number fits in a byte and is nonzero, so drain() can use 0 for
        // nothing read.
        const unsigned char byte = static_cast<unsigned char>(number);
        // A full pipe already holds a request to end: dropping this one loses nothing.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    if (g_writeEnd >= 0)
        return;
    int ends[2];
    // Non-blocking so the handler never blocks on a full pipe and drain() stops at an empty one;
    // close-on-exec so child processes do not inherit the ends.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    g_readEnd = ends[0];
    g_writeEnd = ends[1];
    struct sigaction action = {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    bool ok = true;
    for (size_t i = 0; i < std::size(kSignals); ++i)
        ok = ::sigaction(kSignals[i], &action, &g_previous[i]) == 0 && ok;
    // The notifier is made even when a handler failed; installed() then reports false.
    m_notifier = std::make_unique<QSocketNotifier>(g_readEnd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { drain(); });
    m_installed = ok;
}

TerminationSignals::~TerminationSignals()
{
    if (!m_notifier)
        return;
    for (size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    m_notifier.reset();
    const int writeEnd = g_writeEnd;
    // Cleared before closing, so a handler still in flight finds -1 and writes nothing.
    g_writeEnd = -1;
    ::close(writeEnd);
    ::close(g_readEnd);
    g_readEnd = -1;
}

void TerminationSignals::drain()
{
    unsigned char bytes[16];
    int last = 0;
    for (;;) {
        const ssize_t n = ::read(g_readEnd, bytes, sizeof bytes);
        if (n <= 0)
            break;
        // Only the last byte counts: SIGINT and then SIGTERM before a drain emit one
        // received(SIGTERM).
        last = bytes[n - 1];
    }
    // An activation that found no bytes emits nothing.
    if (last == 0)
        return;
    m_lastSignal = last;
    emit received(last);
}

}  // namespace platform
