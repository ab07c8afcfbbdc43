// The learner's whole learn over the device model: every wait of Learn and
// Process is answered, at every rate, and the built-in keys come back with
// their carriers.
#include <gtest/gtest.h>

#include <memory>

#include "platform/IrData.h"
#include "platform/Window.h"
#include "sim/Signal.h"
#include "tests/support/SimFixture.h"

namespace {

struct LearnRow {
    const char* name;
    const char* signal;
    int hardwareType;
    int autoRate;   // bAutoSampleRate
    int sampleRate; // set before Learn; the device's choice in automatic mode
    int learnedRate;
    unsigned carrierCode;
    int introPairs;
    int repeatPairs;
};

// 38 kHz is code 105, 36 kHz 111, 40 kHz 100; no carrier reads raw, code 43.
// NEC: the 34-pair frame, then the 2-pair repeat code; RC5 (address 5,
// command 12) and Sony repeat their whole frame.
constexpr LearnRow kLearnRows[] = {
    {"nec, automatic", "nec", 2, 1, 2, 1, 105, 34, 2},
    {"nec, rate 2", "nec", 2, 0, 2, 2, 105, 34, 2},
    {"nec, rate 3", "nec", 2, 0, 3, 3, 105, 34, 2},
    {"rc5, rate 1", "rc5", 2, 0, 1, 1, 111, 0, 10},
    {"sony, rate 2", "sony12", 2, 0, 2, 2, 100, 0, 13},
    {"nec on type 1", "nec", 1, 0, 1, 3, 105, 34, 2},
    {"unmodulated, rate 2", "unmodulated", 2, 0, 2, 2, 43, 34, 2},
};

class LearnOverModel : public CSimFixture {
protected:
    void TearDown() override
    {
        CIrLearner::s_bAbortRequested = 0;
        CIrLearner::s_bTaskRunning = 0;
    }
    CWnd m_host;
};

TEST_F(LearnOverModel, BuiltInKeysAreLearnedWithTheirCarriers)
{
    for (const LearnRow& row : kLearnRows) {
        SCOPED_TRACE(row.name);
        UseDevice(row.hardwareType);
        CHeldKey signal;
        ASSERT_TRUE(Signals::Find(row.signal, signal));
        m_device.SetSignal(Signals::WithJitter(signal, 3, 11), 200);
        auto learner = OpenLearner();
        learner->m_prefs.bAutoSampleRate = row.autoRate;
        learner->m_prefs.nSampleRate = row.sampleRate;

        ASSERT_EQ(1, learner->Learn(&m_host));
        ASSERT_EQ(IRL_SUCCESS, learner->m_nLastError);
        EXPECT_EQ(row.learnedRate, learner->m_prefs.nSampleRate);
        EXPECT_EQ(row.learnedRate, m_device.SampleRate());

        std::unique_ptr<CIrSubFnObj> subFn(learner->Process(0, 0));
        ASSERT_NE(nullptr, subFn) << learner->m_nLastError;
        EXPECT_EQ(row.carrierCode, unsigned(subFn->m_nCarrierCode));
        EXPECT_EQ(row.introPairs, int(subFn->m_nIntroPairs));
        EXPECT_EQ(row.repeatPairs, int(subFn->m_nRepeatPairs));
        learner->ClosePort();
    }
}

// A frame of more than 200 pairs is read again with the extended limit: the
// device keeps the capture for the second report.
TEST_F(LearnOverModel, LongFrameIsReadAgainWithTheExtendedLimit)
{
    CHeldKey signal;
    ASSERT_TRUE(Signals::Find("long", signal));
    m_device.SetSignal(signal, 0);
    auto learner = OpenLearner();
    ASSERT_EQ(1, learner->Learn(&m_host));
    std::unique_ptr<CIrSubFnObj> subFn(learner->Process(0, 0));
    ASSERT_NE(nullptr, subFn) << learner->m_nLastError;
    EXPECT_EQ(1, learner->m_prefs.bExtendedCapture);
    EXPECT_GT(learner->m_nPairCount, 200);
}

TEST_F(LearnOverModel, AbortWhileWaitingForTheKey)
{
    struct CAbortingHost : CWnd {
        int nPolls = 0;
        LRESULT WindowProc(UINT message, WPARAM, LPARAM) override
        {
            if (message == 2024 && ++nPolls == 100) CIrLearner::AbortLearnTask();
            return 0;
        }
    } host;
    m_device.SetSignal(Signals::NecHeld(0, 0x45, 1), -1); // nobody presses
    auto learner = OpenLearner();
    EXPECT_EQ(1, learner->Learn(&host));
    EXPECT_EQ(IRL_ERR_ABORT, learner->m_nLastError);
    EXPECT_FALSE(m_device.IsArmed());
}

} // namespace
