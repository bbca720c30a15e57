/*
 * Gets SIGTERM and SIGHUP into the event loop through a socket pair. The constructor makes a
 * non-blocking pair, publishes its write end for the handler, and installs the handler while
 * saving the previous dispositions. ReadPending drains the read end and emits Received once per
 * byte. The destructor restores the old handlers before clearing the published socket and closing
 * both ends.
 */
#include "ui/common/TerminationSignals.h"

#include "platform/Errors.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace kr {

namespace {

// The write end for the handler; a signal handler can reach nothing else.
std::atomic<int> handlerSocket{-1};

extern "C" void WriteSignalNumber(int signal) {
    // errno is saved and restored because write may change it under the code the signal
    // interrupted.
    const int saved = errno;
    const int fd = handlerSocket.load();
    const char number = static_cast<char>(signal);
    if (fd >= 0) (void)!::write(fd, &number, 1);
    errno = saved;
}

} // namespace

TTerminationSignals::TTerminationSignals(QObject* parent) : QObject(parent) {
    // A second live object would overwrite the handler's socket, so it is refused.
    if (handlerSocket.load() >= 0) throw Error("termination signals are already handled");
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, sockets_) != 0)
        throw Error(std::string("cannot make a socket pair: ") + std::strerror(errno));
    handlerSocket.store(sockets_[1]);
    notifier_ = new QSocketNotifier(sockets_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TTerminationSignals::ReadPending);
    struct sigaction action {};
    action.sa_handler = WriteSignalNumber;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, &previousTerm_);
    ::sigaction(SIGHUP, &action, &previousHangUp_);
}

TTerminationSignals::~TTerminationSignals() {
    ::sigaction(SIGTERM, &previousTerm_, nullptr);
    ::sigaction(SIGHUP, &previousHangUp_, nullptr);
    handlerSocket.store(-1);
    delete notifier_;
    ::close(sockets_[0]);
    ::close(sockets_[1]);
}

void TTerminationSignals::ReadPending() {
    char number = 0;
    // The socket is non-blocking, so the loop ends once every queued number has been read instead
    // of stalling the event loop.
    while (::read(sockets_[0], &number, 1) == 1)
        emit Received(number);
}

} // namespace kr
