// Capture arming on the scripted device: the commands for each device type
// and rate mode, the rate the device reports, every failure row, the abort,
// the host's messages and the busy flag.
#include <stdexcept>

#include "tests/capture/CaptureFixture.h"

namespace {

class LearnTest : public CScriptedCaptureTest {
protected:
    CRecordingHost m_host;
};

TEST_F(LearnTest, ArmingCommandsAndReportedRates)
{
    struct Row {
        const char* name;
        int nHardwareType;
        int bAutoSampleRate;
        int nSampleRate;
        const char* szArm;      // what the device waits for before its line feeds
        const char* szAfterArm; // what it sends once a key was pressed
        const char* szSent;
        int nFinalRate;
    };
    // clang-format off
    static constexpr Row rows[] = {
        {"type 2, fixed rate, defaults", 2, 0, 2, "Y2\r", ">", "\x1BM2\rY2\r", 2},
        {"type 2, fixed rate 3", 2, 0, 3, "Y3\r", ">", "\x1BM2\rY3\r", 3},
        {"type 1 sets rate 3 whatever the mode", 1, 1, 1, "Z\r", "2>", "\x1BZ\r", 3},
        {"type 2, automatic, device reports 2", 2, 1, 3, "A\r", "2>", "\x1B" "A\r", 2},
        {"type 2, automatic, the last digit wins", 2, 1, 2, "A\r", "1x3>", "\x1B" "A\r", 3},
        {"type 2, fixed rate ignores digits", 2, 0, 2, "Y2\r", "3>", "\x1BM2\rY2\r", 2},
        // Another type arms like type 2, but only type 2 reports its rate.
        {"type 3, automatic, digits ignored", 3, 1, 2, "A\r", "1>", "\x1B" "A\r", 2},
        {"type 3, fixed rate", 3, 0, 2, "Y2\r", ">", "\x1BM2\rY2\r", 2},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CVirtualClock clock;
        CScopedClock scope(&clock);
        CScriptedDevice device(clock);
        ASSERT_EQ(vptOpenPort(1, 38400, 'N', 8, 2, 0, 1), 0);
        device.When(kEsc, ">");
        if (row.nHardwareType != 1 && row.bAutoSampleRate == 0) device.When("M2\r", ">");
        device.When(row.szArm, "\n\n").When("", row.szAfterArm, 500);
        m_learner->m_prefs.nHardwareType = row.nHardwareType;
        m_learner->m_prefs.bAutoSampleRate = row.bAutoSampleRate;
        m_learner->m_prefs.nSampleRate = row.nSampleRate;
        m_learner->m_strLearnText = "old";
        CRecordingHost host;
        EXPECT_EQ(m_learner->Learn(&host), 1);
        EXPECT_EQ(m_learner->m_nLastError, IRL_SUCCESS);
        EXPECT_EQ(device.Sent(), row.szSent);
        EXPECT_EQ(m_learner->m_prefs.nSampleRate, row.nFinalRate);
        EXPECT_TRUE(m_learner->m_strLearnText.IsEmpty());
        EXPECT_EQ(CIrLearner::s_bTaskRunning.load(), 0);
        // Armed once, then a poll message right after it and after every poll.
        ASSERT_GE(host.m_messages.size(), 2u);
        EXPECT_EQ(host.m_messages[0], WM_LEARNER_ARMED);
        EXPECT_EQ(host.Count(WM_LEARNER_ARMED), 1);
        EXPECT_EQ(host.Count(WM_LEARNER_POLL), int(host.m_messages.size()) - 1);
        EXPECT_GT(host.Count(WM_LEARNER_POLL), 400); // one a millisecond while nothing came
        EXPECT_TRUE(host.m_bOnlyZeroParams);
    }
}

TEST_F(LearnTest, FailureRows)
{
    struct Row {
        const char* name;
        const char* szWakeReply; // answer to the escape byte
        const char* szArmReply;  // answer to "M2\r"
        const char* szFeeds;     // answer to "Y2\r"
        const char* szSent;
        std::int64_t nMinElapsedMs;
    };
    static constexpr Row rows[] = {
        {"no prompt after the escape byte", "", ">", "\n\n", "\x1B", 1000},
        {"no prompt after the sample length", ">", "", "\n\n", "\x1BM2\r", 1000},
        {"no line feed", ">", ">", "", "\x1BM2\rY2\r", 2000},
        {"only one line feed", ">", ">", "\n", "\x1BM2\rY2\r", 2000},
        {"wrong bytes instead of line feeds", ">", ">", "\r\r", "\x1BM2\rY2\r", 2000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CVirtualClock clock;
        CScopedClock scope(&clock);
        CScriptedDevice device(clock);
        ASSERT_EQ(vptOpenPort(1, 38400, 'N', 8, 2, 0, 1), 0);
        device.When(kEsc, row.szWakeReply).When("M2\r", row.szArmReply).When("Y2\r", row.szFeeds);
        const std::int64_t start = clock.NowUs();
        CRecordingHost host;
        EXPECT_EQ(m_learner->Learn(&host), 0);
        EXPECT_EQ(m_learner->m_nLastError, IRL_ERR_COMM);
        EXPECT_EQ(device.Sent(), row.szSent);
        // The failing wait gives up at its own limit, not at another's.
        const std::int64_t elapsedMs = (clock.NowUs() - start) / 1000;
        EXPECT_GE(elapsedMs, row.nMinElapsedMs);
        EXPECT_LE(elapsedMs, row.nMinElapsedMs + 10);
        EXPECT_TRUE(host.m_messages.empty());
        EXPECT_EQ(CIrLearner::s_bTaskRunning.load(), 0);
    }
}

TEST_F(LearnTest, StaleBytesAreDrainedBeforeTheWakeAndTheArming)
{
    struct Row {
        const char* name;
        const char* szPending;   // waiting in the port before Learn
        const char* szWakeReply; // answer to the escape byte
        const char* szArmReply;  // answer to "A\r"
        const char* szSent;
    };
    // Neither a stale prompt nor line feeds that follow the wake's prompt may
    // stand for the device's answers: read as answers, either would let the
    // learn go on to the capture's prompt below.
    // clang-format off
    static constexpr Row rows[] = {
        {"a stale prompt before the escape byte", ">", "", "\n\n", "\x1B"},
        {"line feeds right after the wake's prompt", "", ">\n\n", "", "\x1B" "A\r"},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CVirtualClock clock;
        CScopedClock scope(&clock);
        CScriptedDevice device(clock);
        ASSERT_EQ(vptOpenPort(1, 38400, 'N', 8, 2, 0, 1), 0);
        device.Pending(row.szPending).When(kEsc, row.szWakeReply).When("A\r", row.szArmReply).When("", ">", 10);
        m_learner->m_prefs.bAutoSampleRate = 1;
        CRecordingHost host;
        EXPECT_EQ(m_learner->Learn(&host), 0);
        EXPECT_EQ(m_learner->m_nLastError, IRL_ERR_COMM);
        EXPECT_EQ(device.Sent(), row.szSent);
        EXPECT_TRUE(host.m_messages.empty());
    }
}

TEST_F(LearnTest, NoDeviceIsRefusedBeforeAnythingIsSent)
{
    m_learner->m_prefs.nHardwareType = 0;
    m_learner->m_strLearnText = "old";
    CIrLearner::s_bAbortRequested.store(1);
    EXPECT_EQ(m_learner->Learn(&m_host), 0);
    EXPECT_EQ(m_learner->m_nLastError, IRL_ERR_HARDWARE);
    EXPECT_TRUE(m_learner->m_strLearnText.IsEmpty());
    EXPECT_EQ(m_device.Sent(), "");
    EXPECT_EQ(CIrLearner::s_bAbortRequested.load(), 1); // the flags are not touched
}

TEST_F(LearnTest, RefusedWhileAnotherTaskRuns)
{
    CTaskClaim other;
    ASSERT_TRUE(other.TryClaim());
    m_learner->m_nLastError = 4321;
    EXPECT_EQ(m_learner->Learn(&m_host), 0);
    EXPECT_EQ(m_learner->m_nLastError, 4321);
    EXPECT_EQ(m_device.Sent(), "");
    EXPECT_EQ(CIrLearner::s_bTaskRunning.load(), 1); // still the other task's
}

TEST_F(LearnTest, ANestedLearnFromTheHostIsRefused)
{
    m_device.When(kEsc, ">").When("M2\r", ">").When("Y2\r", "\n\n").When("", ">", 50);
    int nestedResult = -1;
    m_host.m_onMessage = [&](UINT message) {
        if (message == WM_LEARNER_ARMED) nestedResult = m_learner->Learn(&m_host);
    };
    EXPECT_EQ(m_learner->Learn(&m_host), 1);
    EXPECT_EQ(nestedResult, 0);
    EXPECT_EQ(m_learner->m_nLastError, IRL_SUCCESS);
}

TEST_F(LearnTest, AbortFromTheHost)
{
    struct Row {
        const char* name;
        const char* szAbortReply;
        int nResult;
        int nStatus;
        std::int64_t nWaitMs; // after the abort's escape byte
    };
    static constexpr Row rows[] = {
        {"device back at its prompt", ">", 1, IRL_ERR_ABORT, 0},
        {"device silent", "", 0, IRL_ERR_COMM, 2000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CVirtualClock clock;
        CScopedClock scope(&clock);
        CScriptedDevice device(clock);
        ASSERT_EQ(vptOpenPort(1, 38400, 'N', 8, 2, 0, 1), 0);
        // Nobody presses a key: the device stays armed until the escape byte.
        device.When(kEsc, ">").When("M2\r", ">").When("Y2\r", "\n\n").When(kEsc, row.szAbortReply);
        CRecordingHost host;
        std::int64_t abortedAtUs = 0;
        host.m_onMessage = [&](UINT message) {
            if (message == WM_LEARNER_POLL && host.Count(WM_LEARNER_POLL) == 5000) {
                CIrLearner::AbortLearnTask();
                abortedAtUs = clock.NowUs();
            }
        };
        EXPECT_EQ(m_learner->Learn(&host), row.nResult);
        const std::int64_t waitedMs = (clock.NowUs() - abortedAtUs) / 1000;
        EXPECT_GE(waitedMs, row.nWaitMs);
        EXPECT_LE(waitedMs, row.nWaitMs + 10);
        EXPECT_EQ(m_learner->m_nLastError, row.nStatus);
        EXPECT_EQ(device.Sent(), "\x1BM2\rY2\r\x1B");
        // Polling went on for 5 s of nothing before the abort was asked.
        EXPECT_EQ(host.Count(WM_LEARNER_POLL), 5000);
        EXPECT_GE(clock.NowUs() / 1000, 5000 - 1);
        EXPECT_EQ(CIrLearner::s_bAbortRequested.load(), 0);
        EXPECT_EQ(CIrLearner::s_bTaskRunning.load(), 0);
    }
}

TEST_F(LearnTest, APendingAbortIsClearedAtTheStart)
{
    // An abort left from an earlier task does not stop the next Learn.
    m_device.When(kEsc, ">").When("M2\r", ">").When("Y2\r", "\n\n>");
    CIrLearner::s_bAbortRequested.store(1);
    EXPECT_EQ(m_learner->Learn(&m_host), 1);
    EXPECT_EQ(m_learner->m_nLastError, IRL_SUCCESS);
}

TEST_F(LearnTest, AMissingHostWindowGetsNoMessages)
{
    m_device.When(kEsc, ">").When("M2\r", ">").When("Y2\r", "\n\n>", 5);
    EXPECT_EQ(m_learner->Learn(nullptr), 1);
    EXPECT_EQ(m_learner->m_nLastError, IRL_SUCCESS);
}

TEST_F(LearnTest, TheBusyFlagIsReleasedWhenTheHostThrows)
{
    m_device.When(kEsc, ">").When("M2\r", ">").When("Y2\r", "\n\n");
    m_host.m_onMessage = [](UINT message) {
        if (message == WM_LEARNER_POLL) throw std::runtime_error("host failure");
    };
    EXPECT_THROW(m_learner->Learn(&m_host), std::runtime_error);
    EXPECT_EQ(CIrLearner::s_bTaskRunning.load(), 0);
}

} // namespace
