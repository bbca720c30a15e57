#pragma once

#include <QObject>

#include <csignal>

class QSocketNotifier;

namespace kr {

// Turns SIGTERM and SIGHUP into a Qt signal on the main thread: the handler only writes
// the signal's number into a socket pair, whose other end is read in the event loop.
// One object may exist at a time; it restores the previous handlers when it goes.
class TTerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TTerminationSignals(QObject* parent = nullptr);
    ~TTerminationSignals() override;
    TTerminationSignals(const TTerminationSignals&) = delete;
    TTerminationSignals& operator=(const TTerminationSignals&) = delete;

signals:
    // SIGTERM or SIGHUP arrived.
    void Received(int signal);

private:
    void ReadPending();

    int sockets_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
    struct sigaction previousTerm_ {};
    struct sigaction previousHangUp_ {};
};

} // namespace kr
