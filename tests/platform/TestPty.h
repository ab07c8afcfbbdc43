// A pseudo-terminal for tests and measurements of the termios backend: the
// test holds the master end and names the slave as a serial port through
// IRLEARNER_COM<n> for the object's lifetime.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

class CTestPty {
public:
    explicit CTestPty(int port) : m_strVariable("IRLEARNER_COM" + std::to_string(port))
    {
        m_nMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_nMaster < 0 || ::grantpt(m_nMaster) != 0 || ::unlockpt(m_nMaster) != 0) return;
        if (const char* name = ::ptsname(m_nMaster)) m_strSlave = name;
        ::setenv(m_strVariable.c_str(), m_strSlave.c_str(), 1);
    }
    ~CTestPty()
    {
        CloseMaster();
        ::unsetenv(m_strVariable.c_str());
    }
    CTestPty(const CTestPty&) = delete;
    CTestPty& operator=(const CTestPty&) = delete;

    bool IsOpen() const { return m_nMaster >= 0 && !m_strSlave.empty(); }
    const std::string& SlavePath() const { return m_strSlave; }
    int Master() const { return m_nMaster; }

    void Send(const std::string& bytes) const
    {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_nMaster, bytes.data() + done, bytes.size() - done);
            if (n <= 0) return;
            done += static_cast<size_t>(n);
        }
    }
    // What the host sent, waiting up to timeoutMs for the first byte and
    // taking what follows without a pause.
    std::string Receive(int timeoutMs = 1000) const
    {
        std::string bytes;
        pollfd p{m_nMaster, POLLIN, 0};
        int wait = timeoutMs;
        while (::poll(&p, 1, wait) > 0 && (p.revents & POLLIN)) {
            char buffer[256];
            const ssize_t n = ::read(m_nMaster, buffer, sizeof buffer);
            if (n <= 0) break;
            bytes.append(buffer, static_cast<size_t>(n));
            wait = 20;
        }
        return bytes;
    }
    // The adapter is unplugged: the host's side sees a hang-up.
    void CloseMaster()
    {
        if (m_nMaster >= 0) ::close(m_nMaster);
        m_nMaster = -1;
    }

private:
    std::string m_strVariable;
    int m_nMaster = -1;
    std::string m_strSlave;
};
