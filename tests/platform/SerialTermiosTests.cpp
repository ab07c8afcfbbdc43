// The termios backend on a real pseudo-terminal: the port named by the
// environment, raw 8N1 bytes both ways, the poll results, the failures of
// open, one program at a time on a port, and CTS.
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/wait.h>
#include <termios.h>

#include <cstring>
#include <string>

#include "platform/SerialPort.h"
#include "tests/platform/TempProfile.h"
#include "tests/platform/TestPty.h"

namespace {

constexpr int kPort = 7;

int OpenPortAt(int port, int baud) { return vptOpenPort(port, baud, 'N', 8, 2, 0, 1); }

// The next poll result that is not "nothing waiting" (each empty poll rests
// up to 1 ms), or -2 after tries polls.
int NextResult(int tries = 2000)
{
    int result = VPT_NOTHING;
    for (int i = 0; i < tries && result == VPT_NOTHING; ++i) result = vptReadChar();
    return result;
}

// Whether another open file of the path can take the lock that the backend takes.
bool CanLock(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return locked;
}

class SerialTermiosTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_pty.IsOpen()); }
    void TearDown() override { vptClosePort(); }
    termios SlaveSettings()
    {
        termios tio{};
        const int fd = ::open(m_pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::tcgetattr(fd, &tio), 0);
        ::close(fd);
        return tio;
    }
    CTestPty m_pty{kPort};
};

TEST_F(SerialTermiosTest, OpensRaw8N1AtEitherRate)
{
    static constexpr struct {
        int baud;
        speed_t speed;
    } kRows[] = {{19200, B19200}, {38400, B38400}};
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.baud);
        ASSERT_EQ(OpenPortAt(kPort, row.baud), 0);
        const termios tio = SlaveSettings();
        EXPECT_EQ(cfgetospeed(&tio), row.speed);
        EXPECT_EQ(cfgetispeed(&tio), row.speed);
        EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
        EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
        EXPECT_EQ(tio.c_iflag & (ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP), 0u);
        EXPECT_EQ(tio.c_oflag & OPOST, 0u);
        vptClosePort();
    }
}

TEST_F(SerialTermiosTest, EveryByteValueCrossesUnchangedBothWays)
{
    ASSERT_EQ(OpenPortAt(kPort, 19200), 0);
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    m_pty.Send(all);
    for (int i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(NextResult(), i);
    }
    EXPECT_EQ(vptReadChar(), VPT_NOTHING);
    EXPECT_EQ(m_pty.Receive(20), ""); // no echo of what the device sent

    vptSendString(all.c_str() + 1); // up to the terminator
    vptSendChar('\0');
    vptSendString(nullptr);
    EXPECT_EQ(m_pty.Receive(), all.substr(1) + std::string(1, '\0'));
}

TEST_F(SerialTermiosTest, NothingWaitingIsMinusTwoAndAHangUpIsMinusThree)
{
    ASSERT_EQ(OpenPortAt(kPort, 19200), 0);
    EXPECT_EQ(vptReadChar(), VPT_NOTHING);
    m_pty.Send("z");
    EXPECT_EQ(NextResult(), 'z');
    m_pty.CloseMaster(); // unplugged
    EXPECT_EQ(NextResult(), VPT_FAULT);
    EXPECT_EQ(vptReadChar(), VPT_FAULT);
    vptSendString("into the void"); // does not block or crash
    EXPECT_EQ(vptReadChar(), VPT_FAULT);
}

// What an earlier session left unread is not this session's: a stale '>'
// or 'A' would pass for the answer to the first escape byte.
TEST_F(SerialTermiosTest, BytesFromBeforeTheOpenAreDiscarded)
{
    m_pty.Send("A>");
    ASSERT_EQ(OpenPortAt(kPort, 19200), 0);
    EXPECT_EQ(NextResult(50), VPT_NOTHING);
    m_pty.Send("z");
    EXPECT_EQ(NextResult(), 'z');
    vptClosePort();
    m_pty.Send(">");
    ASSERT_EQ(OpenPortAt(kPort, 38400), 0);
    EXPECT_EQ(NextResult(50), VPT_NOTHING);
}

TEST_F(SerialTermiosTest, AClosedPortTakesNoBytesAndReportsAFault)
{
    ASSERT_EQ(OpenPortAt(kPort, 19200), 0);
    EXPECT_EQ(vptCheckRtsCts(1), 1); // a pty has no modem lines: ready
    vptClosePort();
    vptSendString("lost");
    vptSendChar('x');
    EXPECT_EQ(m_pty.Receive(50), "");
    EXPECT_EQ(vptReadChar(), VPT_FAULT);
    EXPECT_EQ(vptCheckRtsCts(1), 0);
    vptClosePort(); // twice is harmless
}

TEST_F(SerialTermiosTest, OpenFailuresHaveTheirOwnResults)
{
    CTempDir dir;
    WriteText(dir.File("plain"), "not a tty");
    static const struct {
        const char* name;
        std::string path; // for port 8
        int baud;
        char parity;
        int result;
    } kRows[] = {
        {"path that does not exist", "/nonexistent/ttyIR0", 19200, 'N', VPT_ERR_NO_PORT},
        {"a regular file", dir.File("plain"), 19200, 'N', VPT_ERR_OPEN},
        {"a rate the learner never uses", m_pty.SlavePath(), 9600, 'N', VPT_ERR_SETTINGS},
        {"parity", m_pty.SlavePath(), 19200, 'E', VPT_ERR_SETTINGS},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        ::setenv("IRLEARNER_COM8", row.path.c_str(), 1);
        EXPECT_EQ(vptOpenPort(8, row.baud, row.parity, 8, 2, 0, 1), row.result);
        EXPECT_EQ(vptReadChar(), VPT_FAULT); // nothing open
        EXPECT_NE(SerialOpenErrorText(row.result), std::string());
    }
    ::unsetenv("IRLEARNER_COM8");
    EXPECT_STREQ(SerialOpenErrorText(0), "open");
}

TEST_F(SerialTermiosTest, APortNumberBelowOneOpensNothing)
{
    ::setenv("IRLEARNER_COM0", m_pty.SlavePath().c_str(), 1);
    ::setenv("IRLEARNER_COM-1", m_pty.SlavePath().c_str(), 1);
    for (int port : {0, -1}) {
        SCOPED_TRACE(port);
        EXPECT_EQ(SerialPortPath(port), "");
        EXPECT_EQ(OpenPortAt(port, 19200), VPT_ERR_NO_PORT);
        EXPECT_TRUE(CanLock(m_pty.SlavePath()));
    }
    ::unsetenv("IRLEARNER_COM0");
    ::unsetenv("IRLEARNER_COM-1");
}

TEST_F(SerialTermiosTest, PortNumbersNameDevicesWithoutTheEnvironment)
{
    ::unsetenv("IRLEARNER_COM1");
    ::unsetenv("IRLEARNER_COM4");
    EXPECT_EQ(SerialPortPath(1), "/dev/ttyS0");
    EXPECT_EQ(SerialPortPath(4), "/dev/ttyS3");
    EXPECT_EQ(SerialPortPath(kPort), m_pty.SlavePath());
}

TEST_F(SerialTermiosTest, OneProgramAtATimeOnAPort)
{
    ASSERT_EQ(OpenPortAt(kPort, 19200), 0);
    EXPECT_FALSE(CanLock(m_pty.SlavePath()));

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(OpenPortAt(kPort, 19200)); // another program opens the same port
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), VPT_ERR_BUSY);
    EXPECT_EQ(vptCheckRtsCts(1), 1); // ours is still open

    vptClosePort();
    EXPECT_TRUE(CanLock(m_pty.SlavePath()));

    // The other way round: a port someone else holds does not open.
    const int other = ::open(m_pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(OpenPortAt(kPort, 19200), VPT_ERR_BUSY);
    ::close(other);
    EXPECT_EQ(OpenPortAt(kPort, 19200), 0);
}

TEST(CommParametersTest, AssignmentCopiesAll192Bytes)
{
    vpt_comm_parameters a{}, b{};
    for (int i = 0; i < 192; ++i) a.bytes[i] = static_cast<unsigned char>(i * 7 + 1);
    b = a;
    EXPECT_EQ(std::memcmp(a.bytes, b.bytes, 192), 0);
    const vpt_comm_parameters& alias = b;
    vpt_comm_parameters& self = (b = alias);
    EXPECT_EQ(&self, &b);
    EXPECT_EQ(b.bytes[191], static_cast<unsigned char>(191 * 7 + 1));
}

} // namespace
