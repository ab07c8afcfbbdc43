// Sending: lircd's rendering of a key becomes the learner's code and goes
// out with the learner's continuous transmission. lircd never says that a
// key was released: it calls send again for every repeat while a key is held
// (SEND_START, or SEND_ONCE's min_repeat) and stops calling. So the first
// call starts the transmission, each repeat call for the same code pushes
// the stop further out, and a keeper thread stops the learner once no call
// has come within the frame, its gap and a margin. The thread rather than
// lircd's own timer: lircd keeps its timer for its repeats and offers a
// driver none, and a stop inside a later call would never come after the
// last one.
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <unistd.h>

#include "fnmodel/SubFnCopy.h"
#include "ircode/SignalCode.h"
#include "lirc/LircRendering.h"
#include "lirc/Session.h"
#include "lirc/Wire.h"
#include "platform/SerialPort.h"

using namespace ircode;

static const logchannel_t logchannel = LOG_DRIVER;

namespace {

// How long closing waits for the keeper to leave its poll of the line.
constexpr int kReleaseLimitMs = 200;

} // namespace

int CLircSession::Send(ir_remote* remote, ir_ncode* code)
{
    StartKeeper();
    std::lock_guard<std::mutex> lock(m_mutex);
    // A repeat call renders too: lircd's toggle and countdown state moves
    // with each rendering, as it would for any transmitter.
    const bool repeatCall = repeat_remote != nullptr;
    if (repeatCall && m_bSending && m_pRemote == remote && m_pCode == code) {
        CRenderedKey key;
        std::string error;
        const long long holdUs = RenderKey(remote, code, key, error) ? key.nRepeatUs : 0;
        m_stopAt =
            Clock::now() + std::chrono::microseconds(holdUs) + std::chrono::milliseconds(LircWire::kHoldMarginMs);
        WakeKeeper();
        return 1;
    }
    return StartLocked(remote, code) ? 1 : 0;
}

bool CLircSession::StartLocked(ir_remote* remote, ir_ncode* code)
{
    CRenderedKey key;
    std::string error;
    CLearnedCode learned;
    CBuildReport build;
    if (!RenderKey(remote, code, key, error) || !LearnedFromSignal(key.signal, learned, error, &build)) {
        log_error("irlearner: cannot send %s %s: %s", remote->name, code->name, error.c_str());
        return false;
    }
    if (build.bGrouped && m_prefs.nSignalOptimization != 0) {
        log_error("irlearner: cannot send %s %s: it has %d distinct durations, the "
                  "learner holds at most 15, and "
                  "signal optimisation (which would group near-equal ones) is off",
                  remote->name, code->name, build.nDistinctBefore);
        return false;
    }
    if (!m_bPortOpen && !OpenPortLocked()) {
        log_error("irlearner: cannot send %s %s: the learner is not there", remote->name, code->name);
        drv.fd = -1;
        return false;
    }
    drv.fd = SerialPortDescriptor();
    // The start wakes the device with the escape byte, which also ends an
    // armed capture or a transmission still running.
    m_bArmed = m_bCaptured = false;
    const std::unique_ptr<CIrSubFnObj> subFn = ToSubFn(learned);
    CIrLearner& learner = *m_learner;
    if (!learner.DAVOK_StartTestContinuous(subFn.get(), m_nFrameByte)) {
        const int status = learner.m_nLastError;
        log_error("irlearner: sending %s %s failed: %s (status %d)", remote->name, code->name,
                  static_cast<const char*>(learner.GetErrorMessage(status)), status);
        LineLostLocked("the learner did not take the code");
        return false;
    }
    m_bSending = true;
    m_pRemote = remote;
    m_pCode = code;
    m_stopAt =
        Clock::now() + std::chrono::microseconds(key.nFrameUs) + std::chrono::milliseconds(LircWire::kHoldMarginMs);
    WakeKeeper();
    return true;
}

void CLircSession::StopLocked()
{
    m_bSending = false;
    m_pRemote = nullptr;
    m_pCode = nullptr;
    if (!m_bPortOpen) return;
    CIrLearner& learner = *m_learner;
    if (!learner.DAVOK_StopTestContinuous()) {
        const int status = learner.m_nLastError;
        log_error("irlearner: stopping the transmission failed: %s (status %d)",
                  static_cast<const char*>(learner.GetErrorMessage(status)), status);
        LineLostLocked("the learner did not stop");
    }
}

// The keeper: stops a held key at its time, then arms the learner again or
// closes the port that lircd let go meanwhile. It also watches the open
// line for a hang-up: lircd polls the descriptor for input only, and a
// pseudo-terminal whose other end went away reports nothing else, so lircd
// would spin on it; closing the port (drv.fd -1) makes lircd call init again
// until the device is back.
void CLircSession::Keep()
{
    for (;;) {
        int timeoutMs = -1;
        int fd = -1;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_bQuit) return;
            if (m_bSending) {
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_stopAt - Clock::now()).count();
                timeoutMs = left > 0 ? static_cast<int>(left) : 0;
            }
            if (m_bPortOpen) fd = SerialPortDescriptor();
        }
        pollfd watch[2] = {{m_nWakeRead, POLLIN, 0}, {fd, 0, 0}};
        m_nWatchedFd = fd;
        const int polled = ::poll(watch, 2, timeoutMs);
        m_nWatchedFd = -1;
        if (polled < 0 && errno != EINTR) return;
        if (watch[0].revents & POLLIN) {
            char drain[64];
            while (::read(m_nWakeRead, drain, sizeof drain) > 0) {
            }
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bQuit) return;
        const bool hungUp = (watch[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
        if (hungUp && m_bPortOpen && SerialPortDescriptor() == fd) {
            LineLostLocked("the line hung up (adapter unplugged?)");
            continue;
        }
        if (!m_bSending || Clock::now() < m_stopAt) continue;
        StopLocked();
        if (!m_bPortOpen) continue;
        if (m_bCloseWanted) {
            ClosePortLocked();
        } else if (!ArmLocked()) {
            log_warn("irlearner: the learner did not arm again after sending");
        }
    }
}

void CLircSession::ReleaseWatchedLine()
{
    const int fd = SerialPortDescriptor();
    if (fd < 0 || m_nWatchedFd != fd) return;
    WakeKeeper();
    for (int ms = 0; ms < kReleaseLimitMs && m_nWatchedFd == fd; ++ms)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void CLircSession::WakeKeeper()
{
    if (m_nWakeWrite >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_nWakeWrite, &byte, 1);
    }
}

void CLircSession::StartKeeper()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_keeper && m_nKeeperPid == ::getpid()) return;
    // After a fork the parent's thread and pipe are not this process's to join.
    if (m_keeper) static_cast<void>(m_keeper.release());
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        log_error("irlearner: no pipe for the keeper thread: held keys are stopped only by the next command");
        return;
    }
    m_nWakeRead = wake[0];
    m_nWakeWrite = wake[1];
    m_bQuit = false;
    m_nKeeperPid = ::getpid();
    m_keeper = std::make_unique<std::thread>([this] { Keep(); });
}

void CLircSession::StopKeeper()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_keeper || m_nKeeperPid != ::getpid()) return;
        m_bQuit = true;
    }
    WakeKeeper();
    m_keeper->join();
    m_keeper.reset();
    ::close(m_nWakeRead);
    ::close(m_nWakeWrite);
    m_nWakeRead = m_nWakeWrite = -1;
}
