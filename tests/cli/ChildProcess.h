// Runs the built irlearner as a child process: arguments, environment,
// standard input from text, a pipe or a pseudo-terminal, and its output read
// while it runs, so that a test can wait for a line, answer it or send it a
// signal.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct CChildOptions {
    std::vector<std::string> env; // NAME=VALUE added to the test's environment
    std::string strCwd;
    bool bInputPty = false;  // standard input is a pseudo-terminal
    std::string strInput;    // written to standard input at the start
    bool bCloseInput = true; // close it after strInput (pipe only)
};

struct CChildResult {
    int nExit = -1; // the exit code, or -1 when ended by a signal
    int nSignal = 0;
    bool bTimedOut = false;
    std::string strOut, strErr;
};

class CChildProcess {
public:
    CChildProcess() = default;
    ~CChildProcess(); // kills a child that still runs
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    bool Start(const std::vector<std::string>& argv, const CChildOptions& options = {});
    // Reads output until the text appears in stdout (or stderr) or the time
    // is up; true when it appeared.
    bool WaitForOut(const std::string& text, int timeoutMs, size_t from = 0)
    {
        return WaitFor(m_strOut, text, timeoutMs, from);
    }
    bool WaitForErr(const std::string& text, int timeoutMs) { return WaitFor(m_strErr, text, timeoutMs); }
    void Write(const std::string& text); // to standard input (pipe or pty)
    void CloseInput();
    void CloseError(); // the reading end of its standard error: its next write breaks the pipe
    void Signal(int signal);
    CChildResult Wait(int timeoutMs);
    const std::string& Out() const { return m_strOut; }
    const std::string& Err() const { return m_strErr; }
    pid_t Pid() const { return m_nPid; }

private:
    bool WaitFor(const std::string& stream, const std::string& text, int timeoutMs, size_t from = 0);
    void Pump(int timeoutMs);
    pid_t m_nPid = -1;
    int m_nIn = -1, m_nOut = -1, m_nErr = -1;
    std::string m_strOut, m_strErr;
    bool m_bDone = false;
    int m_nStatus = 0;
};

CChildResult RunChild(const std::vector<std::string>& argv, const CChildOptions& options = {}, int timeoutMs = 30000);
