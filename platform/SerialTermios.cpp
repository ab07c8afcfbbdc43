// The default serial backend: a real tty through termios. Everything that
// touches the descriptor is here; EINTR and EAGAIN are handled here, never
// by callers.
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/SerialPort.h"

namespace {

class CTermiosBackend : public ISerialBackend {
public:
    ~CTermiosBackend() override { Close(); }

    int Open(int port, int baud, char parity, int dataBits) override
    {
        Close();
        const std::string path = SerialPortPath(port);
        if (path.empty()) return VPT_ERR_NO_PORT;
        speed_t speed;
        switch (baud) {
        case 19200: speed = B19200; break;
        case 38400: speed = B38400; break;
        default: return VPT_ERR_SETTINGS;
        }
        if (parity != 'N' || dataBits != 8) return VPT_ERR_SETTINGS;
        int fd;
        do {
            fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) return errno == ENOENT || errno == ENXIO || errno == ENODEV ? VPT_ERR_NO_PORT : VPT_ERR_OPEN;
        // One program at a time on a port, as serial tools on Linux agree.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            return error == EWOULDBLOCK ? VPT_ERR_BUSY : VPT_ERR_OPEN;
        }
        termios tio{};
        if (::tcgetattr(fd, &tio) != 0) {
            ::close(fd);
            return VPT_ERR_OPEN; // not a tty
        }
        ::cfmakeraw(&tio);
        tio.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CSIZE | CRTSCTS);
        tio.c_cflag |= CS8 | CLOCAL | CREAD;
        tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
        tio.c_cc[VMIN] = 0;
        tio.c_cc[VTIME] = 0;
        if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0 || ::tcsetattr(fd, TCSANOW, &tio) != 0) {
            ::close(fd);
            return VPT_ERR_SETTINGS;
        }
        // What came before this open (an earlier session's unread answers)
        // is not for this one.
        ::tcflush(fd, TCIFLUSH);
        m_fd = fd;
        m_nHead = m_nTail = 0;
        return 0;
    }

    void Close() override
    {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
        m_nHead = m_nTail = 0;
    }

    void Write(const char* data, size_t length) override
    {
        size_t done = 0;
        while (m_fd >= 0 && done < length) {
            const ssize_t n = ::write(m_fd, data + done, length - done);
            if (n > 0) {
                done += static_cast<size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && errno == EAGAIN) {
                pollfd p{m_fd, POLLOUT, 0};
                if (::poll(&p, 1, 100) <= 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return;
            } else {
                return; // the line failed; the reader reports it
            }
        }
    }

    int Read() override
    {
        if (m_fd < 0) return Fault();
        if (m_nHead < m_nTail) return m_buffer[m_nHead++];
        // Rest until a byte comes, for 1 ms at most; a byte already waiting
        // ends the poll at once.
        pollfd p{m_fd, POLLIN, 0};
        int ready;
        do {
            ready = ::poll(&p, 1, 1);
        } while (ready < 0 && errno == EINTR);
        if (ready <= 0) return VPT_NOTHING;
        // Bytes that came before a hang-up are still read first.
        const int result = (p.revents & POLLIN) ? Fill() : VPT_NOTHING;
        if (result >= 0) return result;
        // POLLHUP, POLLERR: the other end is gone (an unplugged adapter).
        if (result == VPT_FAULT || (p.revents & (POLLHUP | POLLERR | POLLNVAL))) return Fault();
        return VPT_NOTHING;
    }

    int Descriptor() const override { return m_fd; }
    int Buffered() const override { return m_nTail - m_nHead; }

    int CheckCts() override
    {
        if (m_fd < 0) return 0;
        int status = 0;
        // A line without modem lines (a pseudo-terminal) reads as ready.
        if (::ioctl(m_fd, TIOCMGET, &status) != 0) return 1;
        return (status & TIOCM_CTS) ? 1 : 0;
    }

private:
    // A failed line answers at once, again and again; resting here as an idle
    // poll does keeps the callers' waits (which poll on) off the processor.
    static int Fault()
    {
        ::poll(nullptr, 0, 1);
        return VPT_FAULT;
    }

    // Reads what is waiting into the buffer; a byte, VPT_NOTHING or VPT_FAULT.
    int Fill()
    {
        ssize_t n;
        do {
            n = ::read(m_fd, m_buffer, sizeof m_buffer);
        } while (n < 0 && errno == EINTR);
        if (n > 0) {
            m_nHead = 1;
            m_nTail = static_cast<int>(n);
            return m_buffer[0];
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return VPT_NOTHING;
        // A raw tty (VMIN = VTIME = 0) reads 0 bytes when nothing is waiting;
        // a hang-up shows in the poll that follows.
        if (n == 0) return VPT_NOTHING;
        return VPT_FAULT; // EIO after a hang-up
    }

    int m_fd = -1;
    unsigned char m_buffer[256];
    int m_nHead = 0;
    int m_nTail = 0;
};

} // namespace

ISerialBackend& TermiosBackend()
{
    static CTermiosBackend backend;
    return backend;
}
