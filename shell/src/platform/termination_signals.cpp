#include "termination_signals.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QCoreApplication>
#include <array>
#include <csignal>

namespace orvik {
namespace {

// A signal handler may only do async-signal-safe work: it writes the signal number into a
// socket pair, and the event loop reads it from the other end.
std::array<int, 2> g_pair{-1, -1};
constexpr std::array kSignals{SIGTERM, SIGINT, SIGHUP};
std::array<struct sigaction, kSignals.size()> g_previous{};

extern "C" void on_termination_signal(int signo) {
    const unsigned char byte = static_cast<unsigned char>(signo);
    [[maybe_unused]] const auto n = ::write(g_pair[1], &byte, 1);
}

// Non-blocking on both ends (a full pair must never stall the handler) and closed on exec;
// set with fcntl, since macOS has no SOCK_NONBLOCK or SOCK_CLOEXEC.
bool prepare(int fd) {
    const int status = ::fcntl(fd, F_GETFL);
    return status >= 0 && ::fcntl(fd, F_SETFL, status | O_NONBLOCK) == 0 &&
           ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

}  // namespace

TerminationSignals::TerminationSignals() {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_pair.data()) != 0) {
        g_pair = {-1, -1};
        return;  // the default actions stay: better than no way to end the program
    }
    if (!prepare(g_pair[0]) || !prepare(g_pair[1])) {
        ::close(g_pair[0]);
        ::close(g_pair[1]);
        g_pair = {-1, -1};
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(g_pair[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [] {
        unsigned char byte = 0;
        while (::read(g_pair[0], &byte, 1) == 1) {
        }
        QCoreApplication::quit();
    });
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        struct sigaction action {};
        action.sa_handler = on_termination_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(kSignals[i], &action, &g_previous[i]);
    }
}

TerminationSignals::~TerminationSignals() {
    if (g_pair[0] < 0) return;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    notifier_.reset();
    ::close(g_pair[0]);
    ::close(g_pair[1]);
    g_pair = {-1, -1};
}

}  // namespace orvik
