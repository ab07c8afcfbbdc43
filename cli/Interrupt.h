// Ctrl-C, termination, a closed terminal (SIGHUP) and a broken output pipe
// (SIGPIPE): the handler only counts and wakes a self-pipe (both
// async-signal-safe); the command looks at the flag where it waits. A second
// interrupt ends the process at once, unless the command holds it (upgrade).
#pragma once

#include <csignal>

class CInterrupt {
public:
    CInterrupt();  // installs the handlers
    ~CInterrupt(); // restores the previous ones
    CInterrupt(const CInterrupt&) = delete;
    CInterrupt& operator=(const CInterrupt&) = delete;

    // Any of the signals came: the command is to stop what it does and end.
    static bool Requested();
    // How many Ctrl-C, SIGTERM or SIGHUP came (a broken pipe does not count).
    static int Count();
    // False: a second interrupt no longer ends the process; the command
    // counts them itself.
    static void SetSecondEndsProcess(bool ends);
    // The interrupts so far were dealt with (warned about): they no longer
    // count as a request to stop.
    static void Forget();

    // Around the one step that commits a result (a rename into place): false
    // when an interrupt came and nothing was committed yet, so the command
    // cancels instead; otherwise a second interrupt no longer ends the
    // process until EndCommit. Once a result is committed, the run finishes
    // and its exit code says so (Committed).
    static bool BeginCommit();
    static void EndCommit(bool committed);
    static bool Committed();

    // Waits until fd is readable (1), timeoutMs has passed (0; -1 waits
    // without limit) or an interrupt came (-1). fd < 0 waits for the other two.
    static int WaitReadable(int fd, int timeoutMs);
    // Sleeps for the time unless interrupted; false when interrupted.
    static bool Rest(int milliseconds);

private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
    struct sigaction m_previous[4]{};
};
