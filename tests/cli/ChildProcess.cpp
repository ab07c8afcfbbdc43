#include "tests/cli/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

void CloseFd(int& fd)
{
    if (fd >= 0) ::close(fd);
    fd = -1;
}

} // namespace

CChildProcess::~CChildProcess()
{
    if (m_nPid > 0 && !m_bDone) {
        ::kill(m_nPid, SIGKILL);
        ::waitpid(m_nPid, &m_nStatus, 0);
    }
    CloseFd(m_nIn);
    CloseFd(m_nOut);
    CloseFd(m_nErr);
}

bool CChildProcess::Start(const std::vector<std::string>& argv, const CChildOptions& options)
{
    int out[2], err[2], in[2] = {-1, -1};
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return false;
    std::string slavePath;
    if (options.bInputPty) {
        in[1] = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (in[1] < 0 || ::grantpt(in[1]) != 0 || ::unlockpt(in[1]) != 0) return false;
        slavePath = ::ptsname(in[1]);
    } else if (::pipe2(in, O_CLOEXEC) != 0) {
        return false;
    }
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) envText.push_back(*e);
    for (const std::string& extra : options.env) {
        const std::string name = extra.substr(0, extra.find('=') + 1);
        for (auto it = envText.begin(); it != envText.end();) it = it->rfind(name, 0) == 0 ? envText.erase(it) : it + 1;
        envText.push_back(extra);
    }
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);

    m_nPid = ::fork();
    if (m_nPid < 0) return false;
    if (m_nPid == 0) {
        int stdinFd = in[0];
        if (options.bInputPty) {
            ::setsid();
            stdinFd = ::open(slavePath.c_str(), O_RDWR);
        }
        ::dup2(stdinFd, 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        if (!options.strCwd.empty() && ::chdir(options.strCwd.c_str()) != 0) ::_exit(126);
        ::execve(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    CloseFd(out[1]);
    CloseFd(err[1]);
    CloseFd(in[0]);
    m_nOut = out[0];
    m_nErr = err[0];
    m_nIn = in[1];
    if (!options.strInput.empty()) Write(options.strInput);
    if (!options.bInputPty && options.bCloseInput) CloseInput();
    return true;
}

void CChildProcess::Pump(int timeoutMs)
{
    pollfd fds[2] = {{m_nOut, POLLIN, 0}, {m_nErr, POLLIN, 0}};
    if (::poll(fds, 2, timeoutMs) <= 0) return;
    for (int i = 0; i < 2; ++i) {
        if (!fds[i].revents) continue;
        char buffer[4096];
        const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
        if (n > 0)
            (i == 0 ? m_strOut : m_strErr).append(buffer, static_cast<size_t>(n));
        else if (n == 0)
            CloseFd(i == 0 ? m_nOut : m_nErr);
    }
}

bool CChildProcess::WaitFor(const std::string& stream, const std::string& text, int timeoutMs, size_t from)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (stream.find(text, from) == std::string::npos) {
        if (MsLeft(deadline) == 0 || (m_nOut < 0 && m_nErr < 0)) return false;
        Pump(std::min(MsLeft(deadline), 50));
    }
    return true;
}

void CChildProcess::Write(const std::string& text)
{
    size_t done = 0;
    while (m_nIn >= 0 && done < text.size()) {
        const ssize_t n = ::write(m_nIn, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

void CChildProcess::CloseInput() { CloseFd(m_nIn); }

void CChildProcess::CloseError() { CloseFd(m_nErr); }

void CChildProcess::Signal(int signal)
{
    if (m_nPid > 0 && !m_bDone) ::kill(m_nPid, signal);
}

CChildResult CChildProcess::Wait(int timeoutMs)
{
    CChildResult result;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!m_bDone) {
        if (::waitpid(m_nPid, &m_nStatus, WNOHANG) == m_nPid) {
            m_bDone = true;
            break;
        }
        if (MsLeft(deadline) == 0) {
            result.bTimedOut = true;
            ::kill(m_nPid, SIGKILL);
            ::waitpid(m_nPid, &m_nStatus, 0);
            m_bDone = true;
            break;
        }
        Pump(std::min(MsLeft(deadline), 20));
    }
    while (m_nOut >= 0 || m_nErr >= 0) {
        pollfd fds[2] = {{m_nOut, POLLIN, 0}, {m_nErr, POLLIN, 0}};
        if (::poll(fds, 2, 200) <= 0) break;
        Pump(0);
    }
    CloseInput();
    result.strOut = m_strOut;
    result.strErr = m_strErr;
    if (WIFEXITED(m_nStatus)) result.nExit = WEXITSTATUS(m_nStatus);
    if (WIFSIGNALED(m_nStatus)) result.nSignal = WTERMSIG(m_nStatus);
    return result;
}

CChildResult RunChild(const std::vector<std::string>& argv, const CChildOptions& options, int timeoutMs)
{
    CChildProcess child;
    if (!child.Start(argv, options)) return {};
    return child.Wait(timeoutMs);
}
