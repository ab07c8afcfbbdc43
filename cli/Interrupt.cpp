#include "cli/Interrupt.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "cli/Cli.h"

namespace {

std::atomic<int> g_nSignals{0};
std::atomic<bool> g_bBrokenPipe{false};
std::atomic<bool> g_bSecondEnds{true};
std::atomic<bool> g_bCommitting{false};
std::atomic<bool> g_bCommitted{false};
int g_wakePipe[2] = {-1, -1};

void OnSignal(int signal)
{
    // Every write to a closed pipe raises SIGPIPE again: it asks to stop
    // once, however often it comes.
    if (signal == SIGPIPE)
        g_bBrokenPipe.store(true);
    else if (g_nSignals.fetch_add(1) > 0 && g_bSecondEnds.load() && !g_bCommitting.load())
        _exit(kExitCancelled);
    if (g_wakePipe[1] >= 0) {
        const char byte = 1;
        const ssize_t ignored = ::write(g_wakePipe[1], &byte, 1);
        (void)ignored;
    }
}

} // namespace

CInterrupt::CInterrupt()
{
    if (g_wakePipe[0] < 0 && ::pipe2(g_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) g_wakePipe[0] = g_wakePipe[1] = -1;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a blocking read returns EINTR
    for (size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &action, &m_previous[i]);
}

CInterrupt::~CInterrupt()
{
    for (size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &m_previous[i], nullptr);
}

bool CInterrupt::Requested() { return g_nSignals.load() != 0 || g_bBrokenPipe.load(); }

int CInterrupt::Count() { return g_nSignals.load(); }

void CInterrupt::Forget() { g_nSignals.store(0); }

void CInterrupt::SetSecondEndsProcess(bool ends) { g_bSecondEnds.store(ends); }

bool CInterrupt::BeginCommit()
{
    g_bCommitting.store(true);
    if (Requested() && !g_bCommitted.load()) {
        g_bCommitting.store(false);
        return false;
    }
    return true;
}

void CInterrupt::EndCommit(bool committed)
{
    if (committed) g_bCommitted.store(true);
    g_bCommitting.store(false);
}

bool CInterrupt::Committed() { return g_bCommitted.load(); }

int CInterrupt::WaitReadable(int fd, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        if (Requested()) return -1;
        int wait = -1;
        if (timeoutMs >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return 0;
            wait = static_cast<int>(left);
        }
        pollfd fds[2] = {{g_wakePipe[0], POLLIN, 0}, {fd, POLLIN, 0}};
        const int n = ::poll(fds, fd >= 0 ? 2 : 1, wait);
        if (n < 0 && errno != EINTR) return -1;
        if (Requested()) return -1;
        if (n > 0 && (fds[0].revents & POLLIN)) {
            // A wake-up for interrupts since forgotten: empty the pipe, or
            // every poll would return at once.
            char bytes[64];
            while (::read(g_wakePipe[0], bytes, sizeof bytes) > 0) {
            }
        }
        if (n > 0 && fd >= 0 && fds[1].revents) return 1;
    }
}

bool CInterrupt::Rest(int milliseconds) { return WaitReadable(-1, milliseconds) == 0; }
