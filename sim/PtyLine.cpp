// The pseudo-terminal line: one thread moves bytes between the pty master
// and the device model, resting in ppoll until a byte comes or one is due.
#include "sim/PtyLine.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

int BaudOf(speed_t speed)
{
    switch (speed) {
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    default: return 0;
    }
}

void CloseFd(int& fd)
{
    if (fd >= 0) ::close(fd);
    fd = -1;
}

} // namespace

CPtyLine::CPtyLine(CDeviceModel& device) : m_device(device) {}

CPtyLine::~CPtyLine() { Stop(); }

std::int64_t CPtyLine::NowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

bool CPtyLine::Start()
{
    Stop();
    m_nMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_nMaster < 0 || ::grantpt(m_nMaster) != 0 || ::unlockpt(m_nMaster) != 0) {
        const int error = errno;
        CloseFds();
        errno = error;
        return false;
    }
    char path[128];
    if (::ptsname_r(m_nMaster, path, sizeof path) != 0) {
        const int error = errno;
        CloseFds();
        errno = error;
        return false;
    }
    m_strSlavePath = path;
    // Held open so that the master never sees a hang-up between the host's
    // opens; raw, so nothing the device sends is echoed back to it before the
    // host has set the line up.
    m_nSlaveKeep = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    int wake[2] = {-1, -1};
    termios tio{};
    if (m_nSlaveKeep < 0 || ::tcgetattr(m_nSlaveKeep, &tio) != 0 || ::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        const int error = errno;
        CloseFds();
        errno = error;
        return false;
    }
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, B19200);
    ::cfsetospeed(&tio, B19200);
    ::tcsetattr(m_nSlaveKeep, TCSANOW, &tio);
    m_nWakeRead = wake[0];
    m_nWakeWrite = wake[1];
    ::fcntl(m_nMaster, F_SETFL, ::fcntl(m_nMaster, F_GETFL) | O_NONBLOCK);
    m_bStop = false;
    m_thread = std::thread(&CPtyLine::Run, this);
    return true;
}

void CPtyLine::Wake()
{
    const char byte = 0;
    if (m_nWakeWrite >= 0) (void)!::write(m_nWakeWrite, &byte, 1);
}

void CPtyLine::Stop()
{
    m_bStop = true;
    Wake();
    if (m_thread.joinable()) m_thread.join();
    CloseFds();
}

void CPtyLine::Unplug()
{
    m_bStop = true;
    Wake();
    if (m_thread.joinable()) m_thread.join();
    CloseFd(m_nMaster);
}

void CPtyLine::CloseFds()
{
    CloseFd(m_nMaster);
    CloseFd(m_nSlaveKeep);
    CloseFd(m_nWakeRead);
    CloseFd(m_nWakeWrite);
}

// On Linux the master reports the settings the host made on the slave.
int CPtyLine::HostBaud() const
{
    termios tio{};
    if (::tcgetattr(m_nMaster, &tio) != 0) return 0;
    return BaudOf(::cfgetospeed(&tio));
}

void CPtyLine::Run()
{
    std::string pending; // due bytes the master did not take yet
    while (!m_bStop) {
        std::int64_t now = NowUs();
        std::int64_t nextUs = INT64_MAX;
        bool unplugged = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            unplugged = m_device.IsUnplugged(now);
            const int baud = HostBaud();
            for (int byte; pending.size() < 256 && (byte = m_device.Transmit(baud, now)) >= 0;)
                pending.push_back(static_cast<char>(byte));
            nextUs = std::min(m_device.NextDueUs(), m_device.UnplugAtUs());
        }
        if (unplugged) {
            CloseFd(m_nMaster); // the host now reads EIO
            return;
        }
        while (!pending.empty()) {
            const ssize_t n = ::write(m_nMaster, pending.data(), pending.size());
            if (n > 0)
                pending.erase(0, static_cast<std::size_t>(n));
            else if (n < 0 && errno == EINTR)
                continue;
            else
                break; // the slave's buffer is full: wait for room
        }
        pollfd fds[2] = {{m_nMaster, short(POLLIN | (pending.empty() ? 0 : POLLOUT)), 0}, {m_nWakeRead, POLLIN, 0}};
        // Rest until the next due byte; the wait is bounded only so that a
        // lost wake-up costs little.
        constexpr std::int64_t kLongestWaitUs = 100'000;
        std::int64_t waitUs = nextUs == INT64_MAX ? kLongestWaitUs : nextUs - now;
        waitUs = std::max<std::int64_t>(0, std::min(waitUs, kLongestWaitUs));
        const timespec timeout{0, long(waitUs * 1000)};
        const int ready = ::ppoll(fds, 2, &timeout, nullptr);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents & POLLIN) {
            char drain[64];
            while (::read(m_nWakeRead, drain, sizeof drain) > 0) {
            }
            continue; // Stop, Unplug or a change through WithDevice
        }
        if (fds[0].revents & POLLIN) {
            unsigned char buffer[256];
            const ssize_t n = ::read(m_nMaster, buffer, sizeof buffer);
            if (n > 0) {
                now = NowUs();
                std::lock_guard<std::mutex> lock(m_mutex);
                const int baud = HostBaud();
                for (ssize_t i = 0; i < n; ++i) m_device.Receive(buffer[i], baud, now);
            }
        } else if (fds[0].revents & (POLLHUP | POLLERR)) {
            // Cannot happen while the slave is held open; rest rather than spin.
            const timespec pause{0, 1'000'000};
            ::nanosleep(&pause, nullptr);
        }
    }
}
