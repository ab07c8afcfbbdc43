// Ctrl-C and termination requests: the handler only sets a flag and wakes a
// self-pipe (both async-signal-safe); the command looks at the flag where it
// waits. A second Ctrl-C ends the process at once.
#pragma once

#include <csignal>

class CInterrupt {
public:
    CInterrupt();  // installs the handlers for SIGINT and SIGTERM
    ~CInterrupt(); // restores the previous ones
    CInterrupt(const CInterrupt&) = delete;
    CInterrupt& operator=(const CInterrupt&) = delete;

    static bool Requested();
    // Waits until fd is readable (1), timeoutMs has passed (0; -1 waits
    // without limit) or an interrupt came (-1). fd < 0 waits for the other two.
    static int WaitReadable(int fd, int timeoutMs);
    // Sleeps for the time unless interrupted; false when interrupted.
    static bool Rest(int milliseconds);

private:
    struct sigaction m_previousInt {};
    struct sigaction m_previousTerm {};
};
