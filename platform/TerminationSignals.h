#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace platform {

// SIGTERM, SIGINT and SIGHUP as events of the event loop. The handler only writes the signal's
// number into a pipe; a notifier on the pipe's other end emits received() on the thread that
// made the object, where the program can end in order (close its windows, empty its work
// folder). One object at a time; the handlers that were there before come back when it goes.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // False when the pipe or a handler could not be set up (the signals then end the program
    // the default way).
    bool installed() const { return m_installed; }
    // The last signal received, 0 for none.
    int lastSignal() const { return m_lastSignal; }

signals:
    void received(int signalNumber);

private:
    void drain();

    bool m_installed = false;
    int m_lastSignal = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

}  // namespace platform
