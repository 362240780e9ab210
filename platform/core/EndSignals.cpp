#include "platform/core/EndSignals.h"

#include <QObject>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace plat {
namespace {

int endPipe[2] = { -1, -1 };

void onEndSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(endPipe[0], &byte, 1);
}

} // namespace

bool WatchEndSignals(QObject* owner, std::function<void()> onEnd) {
    if (endPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, endPipe) != 0) {
        return false;
    }
    auto* notifier = new QSocketNotifier(endPipe[1], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [onEnd = std::move(onEnd)] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(endPipe[1], &byte, 1);
        onEnd();
    });
    struct sigaction action { };
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : { SIGTERM, SIGINT, SIGHUP }) {
        ::sigaction(signal, &action, nullptr);
    }
    return true;
}

} // namespace plat
