// What the learner core tests share: a learner on the scripted device and the
// virtual clock, with a temporary profile, the port open as a row needs it,
// and the process-wide flags back at 0 after every test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "learner/IrLearner.h"
#include "platform/Clock.h"
#include "platform/LengthyOp.h"
#include "platform/SerialPort.h"
#include "sim/ScriptedDevice.h"
#include "tests/platform/TempProfile.h"

inline void ResetLearnerFlags()
{
    CIrLearner::s_bAbortRequested.store(0);
    CIrLearner::s_bTaskRunning.store(0);
}

// Sets the abort flag the way a host does: AbortLearnTask while a task runs.
inline void RequestAbort()
{
    CTaskClaim claim;
    ASSERT_TRUE(claim.TryClaim());
    CIrLearner::AbortLearnTask();
}

// A line whose every read is decided by the test (a chattering device, a
// clock that jumps): read() gives the poll result and may move the clock.
class CLambdaLine : public ISerialBackend {
public:
    explicit CLambdaLine(std::function<int()> read) : m_read(std::move(read)), m_pPrevious(SetSerialBackend(this)) {}
    ~CLambdaLine() override { SetSerialBackend(m_pPrevious); }
    CLambdaLine(const CLambdaLine&) = delete;
    CLambdaLine& operator=(const CLambdaLine&) = delete;

    int Open(int, int, char, int) override { return 0; }
    void Close() override {}
    void Write(const char* data, std::size_t length) override { m_strSent.append(data, length); }
    int Read() override
    {
        ++m_nReads;
        return m_read();
    }
    int CheckCts() override { return 1; }

    std::string m_strSent;
    long m_nReads = 0;

private:
    std::function<int()> m_read;
    ISerialBackend* m_pPrevious;
};

// Milliseconds on the virtual clock since a start.
inline std::int64_t MsSince(CVirtualClock& clock, std::int64_t startUs) { return (clock.NowUs() - startUs) / 1000; }

class LearnerTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        SetLengthyOpHandler(nullptr);
        ResetLearnerFlags();
    }
    std::string TakeSent()
    {
        std::string sent = m_device.Sent();
        m_device.ClearSent();
        return sent;
    }

    CTempProfile m_profile;
    CVirtualClock m_clock;
    CScopedClock m_scopedClock{&m_clock};
    CScriptedDevice m_device{m_clock};
    CIrLearner m_learner;
};

// A learner on its own scripted device with the port open at the start rate:
// one row of a table of link cases.
class LinkTest : public LearnerTest {
protected:
    void SetUp() override { ASSERT_EQ(vptOpenPort(1, 19200, 'N', 8, 2, 0, 1), 0); }
};

// A fresh clock and scripted device with the port open, for one row of a
// table; the fixture's learner works through it while it lives.
struct CRowDevice {
    CRowDevice() { EXPECT_EQ(vptOpenPort(1, 19200, 'N', 8, 2, 0, 1), 0); }
    std::int64_t ElapsedMs() { return MsSince(clock, nStartUs); }
    // What the next poll gives: the first byte left unread, or -2.
    int NextPoll() { return vptReadChar(); }

    CVirtualClock clock;
    CScopedClock scopedClock{&clock};
    CScriptedDevice device{clock};
    std::int64_t nStartUs = clock.NowUs();
};
