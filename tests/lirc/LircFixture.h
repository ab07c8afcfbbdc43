// End-to-end fixture for the LIRC plugin: the learner model on a real
// pseudo-terminal (reached through a symlink, as udev names an adapter, so
// that it can be unplugged and plugged in again), lircd from Debian's lirc
// started in the foreground on a socket, pid file and log in a temporary
// folder with --plugindir at the build, and LIRC's tools run against it.
// Every child is stopped by its process id.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ircode/Signal.h"
#include "sim/DeviceModel.h"
#include "sim/PtyLine.h"
#include "tests/cli/ChildProcess.h"

class CLircFixture : public ::testing::Test {
protected:
    using Clock = std::chrono::steady_clock;

    void SetUp() override;
    void TearDown() override;

    // A file of tests/data/lirc/.
    static std::string ConfPath(const std::string& name);
    // lircd with that configuration on the learner; false when it did not
    // come up (its log is then in the failure message).
    bool StartLircd(const std::string& conf, const std::vector<std::string>& extra = {});
    void StopLircd();
    CChildResult Irsend(const std::vector<std::string>& args);
    std::string LircdLog() const;
    // Polls lircd's log until the text is in it.
    bool WaitForLog(const std::string& text, int timeoutMs) const;

    // Runs f on the device model while its line is held off it.
    template <typename F>
    auto WithDevice(F f)
    {
        return m_line->WithDevice(f);
    }
    CDeviceTransmission Transmission();
    // Polls the model every 2 ms until pred holds; the time it first held,
    // or nothing when timeoutMs passed.
    bool WaitForDevice(const std::function<bool(const CDeviceModel&)>& pred, int timeoutMs,
                       Clock::time_point* when = nullptr);
    // The adapter: unplugged (the pty's master closed) and plugged in again
    // (a new learner on a new pty behind the same link).
    void Unplug();
    void Replug();

    // The learner's code as the model received it, in microseconds.
    static ircode::CIrSignal SentSignal(const CDeviceTransmission& sent);
    // What LIRC's irsimreceive decodes, with a configuration, from the
    // signal's intro followed by its repeat part `repeats` times.
    std::string DecodeWithLirc(const std::string& conf, const ircode::CIrSignal& signal, int repeats);

    std::string m_strDir;
    std::string m_strLink; // the "adapter": a symlink to the pty's slave
    std::string m_strSocket;
    std::string m_strLog;
    std::unique_ptr<CDeviceModel> m_device;
    std::unique_ptr<CPtyLine> m_line;
    std::unique_ptr<CChildProcess> m_lircd;
};
