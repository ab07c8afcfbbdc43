// What the fault rows share: the checks every row makes afterwards, a host
// window that gives up as a user would, a line decorator that keeps the
// virtual clock moving on a dead line and ends a runaway wait, and a learner
// on the device model ready to learn.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "learner/IrLearner.h"
#include "platform/Clock.h"
#include "platform/LengthyOp.h"
#include "platform/SerialPort.h"
#include "platform/Window.h"
#include "sim/Signal.h"
#include "tests/support/SimFixture.h"

// The flags every row leaves free, whatever went wrong.
inline void ExpectFlagsFree()
{
    EXPECT_EQ(CIrLearner::s_bTaskRunning.load(), 0) << "busy flag left set";
    EXPECT_EQ(CIrLearner::s_bAbortRequested.load(), 0) << "abort request left set";
}

// Clears what a failed row left, so that the next row starts clean.
inline void ResetFlags()
{
    CIrLearner::s_bTaskRunning.store(0);
    CIrLearner::s_bAbortRequested.store(0);
}

// The host window passed to Learn: runs a hook on every keep-alive message
// and presses Cancel after a number of them (0: never).
class CFaultHost : public CWnd {
public:
    explicit CFaultHost(int cancelAfter = 0) : m_nCancelAfter(cancelAfter) {}
    std::function<void(int poll)> m_onPoll;
    int m_nPolls = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM, LPARAM) override
    {
        if (message != WM_LEARNER_POLL) return 0;
        ++m_nPolls;
        if (m_onPoll) m_onPoll(m_nPolls);
        if (m_nCancelAfter > 0 && m_nPolls == m_nCancelAfter) CIrLearner::AbortLearnTask();
        return 0;
    }

private:
    int m_nCancelAfter;
};

// A firmware file: `records` S1 records of 16 data bytes with their
// checksums, then an S9, each line ended by CR LF.
inline std::string FirmwareRecords(int records)
{
    std::string text = "S00600004844521B\r\n";
    char field[16];
    for (int r = 0; r < records; ++r) {
        const unsigned address = static_cast<unsigned>(r) * 16;
        unsigned sum = 19 + (address >> 8) + (address & 0xFF);
        std::snprintf(field, sizeof field, "S113%04X", address);
        text += field;
        for (unsigned b = 0; b < 16; ++b) {
            const unsigned byte = (address + b * 7) & 0xFF;
            std::snprintf(field, sizeof field, "%02X", byte);
            text += field;
            sum += byte;
        }
        std::snprintf(field, sizeof field, "%02X\r\n", ~sum & 0xFF);
        text += field;
    }
    return text + "S9030000FC\r\n";
}

// A progress control that runs a hook at every step.
class CSteppingProgress : public CProgressCtrl {
public:
    std::function<void(int step)> m_onStep;
    int m_nStep = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == PBM_STEPIT && m_onStep) m_onStep(++m_nStep);
        return CProgressCtrl::WindowProc(message, wParam, lParam);
    }
};

// Installs a keep-alive handler for a scope.
class CScopedLengthyOp {
public:
    explicit CScopedLengthyOp(LengthyOpHandler handler) : m_previous(SetLengthyOpHandler(std::move(handler))) {}
    ~CScopedLengthyOp() { SetLengthyOpHandler(m_previous); }
    CScopedLengthyOp(const CScopedLengthyOp&) = delete;
    CScopedLengthyOp& operator=(const CScopedLengthyOp&) = delete;

private:
    LengthyOpHandler m_previous;
};

// Sits on top of another backend. A poll that reports a fault takes a
// millisecond of virtual time, as polling a dead port takes real time; and
// past a ceiling of polls the row has hung: it fails, and from then on every
// poll takes a second and aborts the task, so that the call comes back.
class CWatchedLine : public ISerialBackend {
public:
    static constexpr long long kPollCeiling = 5'000'000;

    CWatchedLine(ISerialBackend& inner, CVirtualClock& clock)
        : m_inner(inner), m_clock(clock), m_pPrevious(SetSerialBackend(this))
    {
    }
    ~CWatchedLine() override { SetSerialBackend(m_pPrevious); }
    CWatchedLine(const CWatchedLine&) = delete;
    CWatchedLine& operator=(const CWatchedLine&) = delete;

    int Open(int port, int baud, char parity, int dataBits) override
    {
        return m_inner.Open(port, baud, parity, dataBits);
    }
    void Close() override { m_inner.Close(); }
    void Write(const char* data, std::size_t length) override { m_inner.Write(data, length); }
    int Read() override
    {
        if (++m_nPolls == kPollCeiling) ADD_FAILURE() << "no end after " << kPollCeiling << " polls";
        if (m_nPolls >= kPollCeiling) {
            CIrLearner::AbortLearnTask();
            m_clock.AdvanceMs(1000);
            return VPT_FAULT;
        }
        const int result = m_inner.Read();
        if (result == VPT_FAULT) m_clock.IdleMs(1);
        return result;
    }
    int CheckCts() override { return m_inner.CheckCts(); }
    long long Polls() const { return m_nPolls; }

private:
    ISerialBackend& m_inner;
    CVirtualClock& m_clock;
    ISerialBackend* m_pPrevious;
    long long m_nPolls = 0;
};

// Learns the key the device holds and builds its code: the sign that a
// learner is back at work.
inline void ExpectLearnsHeldKey(CIrLearner& learner)
{
    CFaultHost host;
    EXPECT_EQ(learner.Learn(&host), 1);
    EXPECT_EQ(learner.m_nLastError, IRL_SUCCESS);
    std::unique_ptr<CIrSubFnObj> learned(learner.Process(0, 0));
    EXPECT_NE(learned, nullptr);
    EXPECT_EQ(learner.m_nLastError, IRL_SUCCESS);
    ExpectFlagsFree();
}

// A learner that takes the type-2 device as found, for a scripted line.
inline void AssumeTypeTwo(CIrLearner& learner)
{
    CIrLearner::tagPreferences prefs;
    CIrLearner::tagPortSettings port;
    learner.GetPrefs(&prefs, &port);
    prefs.nHardwareType = 2;
    learner.SetPrefs(&prefs, &port);
}

// A learner on the device model, with the dead-line decorator on top.
class CFaultFixture : public CSimFixture {
protected:
    void SetUp() override { ResetFlags(); }
    void TearDown() override { ResetFlags(); }

    // A fresh device that presses the named key once armed.
    void Replug(const char* signal = "nec", int type = 2)
    {
        UseDevice(type);
        CHeldKey held;
        ASSERT_TRUE(Signals::Find(signal, held));
        m_device.SetSignal(held, 100);
    }
    // The learner is back at work: it finds the device again and learns the
    // key held before it.
    void ExpectNextLearnWorks(CIrLearner& learner)
    {
        SCOPED_TRACE("the next operation");
        Replug();
        ASSERT_EQ(learner.OpenPort(1), IRL_SUCCESS);
        ExpectLearnsHeldKey(learner);
    }
    std::int64_t NowMs() { return m_clock.NowUs() / 1000; }

    CWatchedLine m_watch{m_line, m_clock};
};
