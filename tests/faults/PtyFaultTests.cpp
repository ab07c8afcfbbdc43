// The faults that only a real line shows, over a pseudo-terminal with the
// device model on its other side in real time: the adapter unplugged (the
// pty's other end closed, so reads fail) in the middle of a learn, a pulse
// read and a firmware upload; and two irlearner processes on one port.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/Profile.h"
#include "sim/PtyLine.h"
#include "tests/faults/FaultSupport.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Runs the learner, and the command-line program, in real time against a device model behind a
// pseudo-terminal. CPluggedDevice publishes the terminal's path in an environment variable named
// after this port number, which is how the learner finds it. The unplug tests cut the line from a
// callback that fires inside the call under test, check the error and the flags, then end that
// device before plugging in a new one for the same learner. The last test gives the path straight
// to child processes instead.
constexpr int kPort = 9;

// Adds user and system time of the calling thread only, so work done on other threads is not
// counted. For example, 1 s of user time plus 250000 us of user and 250000 us of system time gives
// 1.5.
double ThreadCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A device model on a new pty, reachable as port kPort; a new one stands for
// the adapter plugged in again.
class CPluggedDevice {
public:
    // A negative delay means the key is never pressed. The variable is set only if the line
    // started, so a test must check Started() before it opens the port.
    explicit CPluggedDevice(const char* signal = "nec", int pressDelayMs = 100)
    {
        CHeldKey held;
        if (Signals::Find(signal, held)) m_device.SetSignal(held, pressDelayMs);
        m_bStarted = m_line.Start();
        if (m_bStarted) ::setenv(("IRLEARNER_COM" + std::to_string(kPort)).c_str(), m_line.SlavePath().c_str(), 1);
    }
    ~CPluggedDevice() { ::unsetenv(("IRLEARNER_COM" + std::to_string(kPort)).c_str()); }
    bool Started() const { return m_bStarted; }
    CPtyLine& Line() { return m_line; }
    // Tests look at the model through here while the line is running, rather than touching
    // m_device directly.
    template <typename F>
    auto With(F f)
    {
        return m_line.WithDevice(f);
    }

private:
    // m_line is built from m_device, so the model must be declared first; it is then also
    // destroyed last.
    CDeviceModel m_device{2};
    CPtyLine m_line{m_device};
    bool m_bStarted = false;
};

class PtyFaultTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Profile::SetPath(::testing::TempDir() + "irlearner-pty-faults-no-profile.ini");
        // Reset before and after each test, so that flags left by a failed one do not carry over.
        ResetFlags();
    }
    void TearDown() override
    {
        ResetFlags();
        Profile::SetPath("");
    }
    // Plugged in again: the learner finds the device and learns its key.
    void ExpectNextLearnWorks(CIrLearner& learner)
    {
        SCOPED_TRACE("plugged in again");
        CPluggedDevice device;
        // A failed ASSERT here leaves only this helper, not the test that called it.
        ASSERT_TRUE(device.Started());
        ASSERT_EQ(learner.OpenPort(kPort), IRL_SUCCESS);
        ExpectLearnsHeldKey(learner);
        learner.ClosePort();
    }
};

TEST_F(PtyFaultTest, UnpluggedWhileLearnWaitsForTheKey)
{
    CIrLearner learner;
    {
        // The enclosing scope ends this device, and with it the port's variable, before the next
        // one claims the same port number.
        CPluggedDevice device("nec", -1); // nobody presses
        ASSERT_TRUE(device.Started());
        ASSERT_EQ(learner.OpenPort(kPort), IRL_SUCCESS);
        // Unplugged once armed; the user gives up a fifth of a second later.
        Clock::time_point unpluggedAt{};
        CFaultHost host;
        host.m_onPoll = [&](int poll) {
            if (poll == 20) {
                device.Line().Unplug();
                unpluggedAt = Clock::now();
            }
            // Timed by the clock and not by polls, so the wait does not depend on how fast Learn
            // polls. Later polls repeat the abort until Learn returns.
            if (poll > 20 && Clock::now() - unpluggedAt > 200ms) CIrLearner::AbortLearnTask();
        };
        const double cpuBefore = ThreadCpuSeconds();
        const auto start = Clock::now();
        EXPECT_EQ(learner.Learn(&host), 0);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // The learn was cancelled, yet it ends as a communications error, since a dead line cannot
        // answer the cancel.
        EXPECT_EQ(learner.m_nLastError, IRL_ERR_COMM);
        EXPECT_LT(seconds, 10.0);
        // Recorded, not checked. A share near 1 would mean the wait spins on failing reads: 0.05 s
        // of processor time over 0.5 s gives 0.1.
        RecordProperty("dead_line_cpu_share", std::to_string((ThreadCpuSeconds() - cpuBefore) / seconds));
        ExpectFlagsFree();
        learner.ClosePort();
    }
    ExpectNextLearnWorks(learner);
}

TEST_F(PtyFaultTest, UnpluggedInTheMiddleOfThePulseRead)
{
    CIrLearner learner;
    {
        CPluggedDevice device;
        ASSERT_TRUE(device.Started());
        ASSERT_EQ(learner.OpenPort(kPort), IRL_SUCCESS);
        CFaultHost host;
        ASSERT_EQ(learner.Learn(&host), 1);
        ASSERT_EQ(learner.m_nLastError, IRL_SUCCESS);
        int digits = 0;
        {
            // Runs during Process. Counting starts once the model has received 'Q', so the line is
            // cut within the timed report and not in an earlier exchange. The early return holds
            // the count at 40, which the exact check below relies on.
            CScopedLengthyOp keepAlive([&](HWND) {
                if (digits >= 40) return;
                const bool timedReport =
                    device.With([](CDeviceModel& d) { return d.Received().find('Q') != std::string::npos; });
                if (timedReport && ++digits == 40) device.Line().Unplug();
            });
            std::unique_ptr<CIrSubFnObj> learned(learner.Process(0, 0));
            EXPECT_EQ(learned, nullptr);
        }
        EXPECT_EQ(digits, 40);
        EXPECT_EQ(learner.m_nLastError, IRL_ERR_RETRIEVE);
        ExpectFlagsFree();
        learner.ClosePort();
    }
    ExpectNextLearnWorks(learner);
}

TEST_F(PtyFaultTest, UnpluggedInTheMiddleOfTheFirmwareUpload)
{
    // The process id keeps test runs in parallel from sharing a file.
    const std::string path = ::testing::TempDir() + std::to_string(::getpid()) + "-irlearner-pty-faults.s19";
    // The temporary stream closes at the end of this statement, so the records are fully written
    // before the upload reads them.
    std::ofstream(path, std::ios::binary) << FirmwareRecords(8);
    CString firmware(path.c_str());
    CIrLearner learner;
    {
        CPluggedDevice device;
        ASSERT_TRUE(device.Started());
        CSteppingProgress progress;
        progress.m_onStep = [&](int step) {
            if (step == 3) device.Line().Unplug();
        };
        const auto start = Clock::now();
        EXPECT_EQ(learner.UpgradeFirmware(&firmware, &progress, kPort), 0);
        // Nothing can confirm the new firmware: unconfirmed after the verdict's wait.
        EXPECT_EQ(learner.m_nLastError, IRL_ERR_FIRMWARE);
        EXPECT_EQ(learner.m_prefs.nHardwareType, 0);
        EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 40.0);
        ExpectFlagsFree();
    }
    {
        SCOPED_TRACE("plugged in again");
        CPluggedDevice device;
        ASSERT_TRUE(device.Started());
        // No OpenPort comes first: the upload is given the port number itself, and it reuses the
        // learner whose last upload failed.
        EXPECT_EQ(learner.UpgradeFirmware(&firmware, nullptr, kPort), 1);
        EXPECT_EQ(learner.m_nLastError, IRL_SUCCESS);
    }
    ExpectNextLearnWorks(learner);
    std::remove(path.c_str());
}

// --- two irlearner processes on one port ------------------------------------

// Runs a command to its end; its exit code and standard error.
struct CRun {
    // Stays -1 when the pipes cannot be made or the command is ended by a signal; 127 means it
    // could not be executed.
    int nExit = -1;
    std::string strOut, strErr;
};

// The parent drains both pipes by turns, so a command that fills one cannot block while the other
// is being read. argv[0] must be a path, since execv does not search PATH.
CRun RunCommand(const std::vector<std::string>& argv, int timeoutMs = 20000)
{
    CRun run;
    int out[2], err[2];
    // Close-on-exec drops the original pipe ends in the command. The copies dup2 makes on 1 and 2
    // lack that flag and stay open.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return run;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, 0);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Counts the pipes that have not reached their end; the loop stops when both have, or at the
    // deadline.
    for (int open = 2; open > 0 && Clock::now() < deadline;) {
        // Rebuilt on each pass from out and err. A pipe already closed is -1 there, and poll
        // ignores negative descriptors.
        pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
        if (::poll(fds, 2, 100) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            // A hang-up is read too, because the read that returns 0 is what marks the pipe as
            // finished.
            if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buffer[512];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) (i == 0 ? run.strOut : run.strErr).append(buffer, static_cast<size_t>(n));
            if (n <= 0) {
                fds[i].fd = -1;
                --open;
                ::close(i == 0 ? out[0] : err[0]);
                (i == 0 ? out[0] : err[0]) = -1;
            }
        }
    }
    if (out[0] >= 0) ::close(out[0]);
    if (err[0] >= 0) ::close(err[0]);
    int status = 0;
    // Past the deadline the command may still be running, and waitpid would wait for it without
    // limit.
    if (Clock::now() >= deadline) ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    run.nExit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST_F(PtyFaultTest, TwoCommandsOnOnePort)
{
    const std::string cli = IRLEARNER_CLI_PATH;
    if (cli.empty()) GTEST_SKIP() << "the irlearner command is not built";
    // Nobody presses the key, so the first command goes on holding the port.
    CPluggedDevice device("nec", -1);
    ASSERT_TRUE(device.Started());
    const std::string slave = device.Line().SlavePath();
    const std::string profile = ::testing::TempDir() + std::to_string(::getpid()) + "-irlearner-two-commands.ini";
    std::remove(profile.c_str());

    // The first command learns: it holds the port while it waits for the key.
    const pid_t first = ::fork();
    if (first == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execl(cli.c_str(), cli.c_str(), "--profile", profile.c_str(), "--port", slave.c_str(), "learn",
                "--continuous", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(first, 0);
    bool armed = false;
    // Waits for the model to be armed, for at most 10 s, because the second command must not start
    // before the first has the port.
    for (auto until = Clock::now() + 10s; !armed && Clock::now() < until; std::this_thread::sleep_for(10ms))
        armed = device.With([](CDeviceModel& d) { return d.IsArmed(); });
    // Not an ASSERT: the test must go on to interrupt and reap the first command.
    EXPECT_TRUE(armed) << "the first command did not arm the learner";

    const CRun second = RunCommand({cli, "--profile", profile, "--port", slave, "detect"});
    EXPECT_EQ(second.nExit, 1);
    EXPECT_NE(second.strErr.find("port busy"), std::string::npos) << second.strErr;

    ::kill(first, SIGINT);
    int status = 0;
    ASSERT_EQ(::waitpid(first, &status, 0), first);
    // 130 is 128 plus SIGINT's number 2. WIFEXITED requires that the command handled the signal
    // and exited by itself, not that the signal killed it.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << "status " << status;

    // With the first one gone, the port is free again.
    const CRun again = RunCommand({cli, "--profile", profile, "--port", slave, "detect"});
    EXPECT_EQ(again.nExit, 0) << again.strErr;
    // Type 2 is what CPluggedDevice builds its model with.
    EXPECT_NE(again.strOut.find("learner type 2"), std::string::npos) << again.strOut;
    std::remove(profile.c_str());
}

} // namespace
