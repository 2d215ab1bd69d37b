#include "platform/end_signals.h"

#include "platform/serial_control.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace platform {

#ifdef Q_OS_UNIX
namespace {

int signalPipe[2] = {-1, -1};

// Only what is safe inside a handler: the signal's number goes down a pipe to the event loop.
void onSignal(int sig) {
    const int saved = errno;
    const unsigned char b = static_cast<unsigned char>(sig);
    const ssize_t written = ::write(signalPipe[1], &b, 1);
    static_cast<void>(written);
    errno = saved;
}

void endBySignal() {
    unsigned char sig = 0;
    if (::read(signalPipe[0], &sig, 1) != 1)
        return;
    releaseOpenPorts();
    // Ended by the signal itself, so whoever sent it sees it did.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
    std::_Exit(128 + sig);
}

} // namespace

void endOnSignals() {
    if (signalPipe[0] >= 0 || !QCoreApplication::instance())
        return;
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { endBySignal(); });

    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // Back to the default after the first: a program stuck in a long step still ends on a second.
    sa.sa_flags = SA_RESTART | SA_RESETHAND;
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue; // as nohup or a background job left it
        ::sigaction(sig, &sa, nullptr);
    }
}
#else
void endOnSignals() {}
#endif

} // namespace platform
