// Held keys from the device model's signal set, learned end to end on the
// in-process line: Learn then Process, as a host runs them.
#include <memory>

#include "capture/TransmitTypeDlg.h"
#include "platform/Dialog.h"
#include "tests/capture/CaptureFixture.h"
#include "tests/support/SimFixture.h"

namespace {

// Learned codes are checked from the key press to the returned object, with a simulated device in
// place of real hardware. A test picks the device, opens a learner on it, sets any preferences,
// and then hands both to a helper that sets the signal, runs Learn and then Process. The
// assertions read the pair counts, carrier code and duration table of the object, and the state
// left in the learner and the device. A dialog runner counts dialogs and cancels each one, so no
// test waits for a user.
class ModelLearnTest : public CSimFixture {
protected:
    ModelLearnTest()
    {
        SetDialogRunner([this](CDialog&) {
            ++m_nDialogs;
            return IDCANCEL;
        });
    }
    // The runner captures this, so it must be removed before the fixture dies, or a later dialog
    // would call into a destroyed object.
    ~ModelLearnTest() override { SetDialogRunner(nullptr); }

    // Learn with the key pressed right after arming, then Process.
    std::unique_ptr<CIrSubFnObj> LearnAndProcess(CIrLearner& learner, const CHeldKey& signal)
    {
        m_device.SetSignal(signal, 0);
        CRecordingHost host;
        EXPECT_EQ(learner.Learn(&host), 1);
        // EXPECT and not ASSERT, because a gtest ASSERT needs a function that returns void.
        // Process therefore still runs after a failed Learn.
        EXPECT_EQ(learner.m_nLastError, IRL_SUCCESS);
        // Process hands over a raw pointer that the caller owns, and null means the learn failed,
        // so tests check the result before they read it.
        return std::unique_ptr<CIrSubFnObj>(learner.Process(0x11, 0));
    }

    static CHeldKey Named(const char* name)
    {
        CHeldKey signal;
        EXPECT_TRUE(Signals::Find(name, signal)) << name;
        return signal;
    }

    int m_nDialogs = 0;
};

// The period of the measured carrier in microseconds (period value P in
// units of 1/K s).
double PeriodUs(const CIrLearner& learner)
{
    // Indexed by sample rate minus one, so the rate must be 1, 2 or 3. At rate 3 a period value of
    // 106 is 106 / 4 = 26.5 microseconds.
    static constexpr double kUnitsPerUs[] = {32.0, 16.0, 4.0};
    return learner.m_nCarrierPeriod / kUnitsPerUs[learner.m_prefs.nSampleRate - 1];
}

TEST_F(ModelLearnTest, NecHeldKeyGivesItsFrameAndRepeatCode)
{
    struct Row {
        const char* name;
        int bAutoSampleRate;
        int nSampleRate;
        double dJitterPercent;
    };
    // clang-format off
    static constexpr Row rows[] = {
        {"fixed rate 2", 0, 2, 0},
        {"fixed rate 1", 0, 1, 0},
        {"fixed rate 3", 0, 3, 0},
        {"automatic rate", 1, 2, 0},
        {"jittered by 2 %", 0, 2, 2.0},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from a new device and a new learner, so a rate changed by one row cannot
        // reach the next.
        UseDevice(2);
        auto learner = OpenLearner();
        learner->m_prefs.bAutoSampleRate = row.bAutoSampleRate;
        learner->m_prefs.nSampleRate = row.nSampleRate;
        const CHeldKey nec = Signals::NecHeld(0x00, 0x45, 4);
        const CHeldKey sent = row.dJitterPercent > 0 ? Signals::WithJitter(nec, row.dJitterPercent, 5) : nec;
        auto subFn = LearnAndProcess(*learner, sent);
        ASSERT_TRUE(subFn);
        EXPECT_EQ(learner->m_nLastError, IRL_SUCCESS);
        // 34 pairs are the NEC leader, 32 data bits and the stop mark. The 2 repeat pairs are the
        // short repeat code sent while the key stays down.
        EXPECT_EQ(subFn->m_nIntroPairs, 34);
        EXPECT_EQ(subFn->m_nRepeatPairs, 2);
        EXPECT_NEAR(subFn->m_nCarrierCode, 105, 1);
        EXPECT_EQ(subFn->m_nCallerByte, 0x11);
        EXPECT_EQ(m_nDialogs, 0);
        // Jittered durations differ from the clean signal that the loop below compares with, so
        // those rows check only the structure.
        if (row.dJitterPercent > 0) continue;
        // Each kept duration within one carrier period of the protocol's.
        const double periodUs = PeriodUs(*learner);
        const CUIntArray& table = subFn->m_timingTable;
        const CUIntArray& indices = subFn->m_indexSequence;
        // 34 + 2 = 36 pairs, with one index for the mark and one for the space of each, give 72
        // indices.
        ASSERT_EQ(indices.GetSize(), 2 * 36);
        for (int k = 0; k < indices.GetSize(); ++k) {
            SCOPED_TRACE(k);
            // The table counts in carrier periods, so microseconds are divided by the measured
            // period: 9000 at 26.5 gives about 340.
            const double expected = nec.HeldUs()[size_t(k)] / periodUs;
            EXPECT_NEAR(double(table[int(indices[k])]), expected, 1.0);
        }
    }
}

TEST_F(ModelLearnTest, OtherHeldKeys)
{
    struct Row {
        const char* name;
        // An intro of 0 means the whole frame is the repeating part. For sony12 its 13 pairs are
        // the start pulse and 12 bits.
        int nIntro, nRepeat;
        unsigned nCarrierCode;
    };
    static constexpr Row rows[] = {
        {"sony12", 0, 13, 100},
        {"rc5", 0, 10, 111},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UseDevice(2);
        auto learner = OpenLearner();
        auto subFn = LearnAndProcess(*learner, Named(row.name));
        ASSERT_TRUE(subFn);
        EXPECT_EQ(subFn->m_nIntroPairs, row.nIntro);
        EXPECT_EQ(subFn->m_nRepeatPairs, row.nRepeat);
        EXPECT_NEAR(subFn->m_nCarrierCode, row.nCarrierCode, 1);
    }
}

TEST_F(ModelLearnTest, SixteenDurationsFailWith104)
{
    // Sixteen levels far enough apart that grouping keeps them all: 104 with
    // the optimisation on or off.
    struct Row {
        const char* name;
        // The sense is inverted: 1 turns the optimisation off and 0 turns it on.
        int nSignalOptimization;
        int nStatus;
    };
    static constexpr Row rows[] = {
        {"optimisation off", 1, IRL_ERR_TIMING},
        {"optimisation on", 0, IRL_ERR_TIMING},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UseDevice(2);
        auto learner = OpenLearner();
        learner->m_prefs.nSignalOptimization = row.nSignalOptimization;
        auto subFn = LearnAndProcess(*learner, Named("many-durations"));
        EXPECT_EQ(learner->m_nLastError, row.nStatus);
        EXPECT_EQ(subFn != nullptr, row.nStatus == IRL_SUCCESS);
        // The failure exit has to free the busy flag too, or the next Process would wait for it.
        EXPECT_EQ(CIrLearner::s_bTaskRunning.load(), 0);
        // The device is back at its prompt either way.
        EXPECT_FALSE(m_device.IsArmed());
    }
}

TEST_F(ModelLearnTest, UnmodulatedSignalIsReadRaw)
{
    auto learner = OpenLearner();
    // Opening the learner may already have sent bytes. Clearing the log after that leaves only
    // what Learn and Process send.
    m_device.ClearReceived();
    auto subFn = LearnAndProcess(*learner, Named("unmodulated"));
    ASSERT_TRUE(subFn);
    EXPECT_EQ(subFn->m_nCarrierCode, 43);
    EXPECT_EQ(learner->m_nCarrierPeriod, 43);
    const std::string& received = m_device.Received();
    // Without a carrier the timed Q command must not be sent, so the pairs have to come from the
    // raw W reading.
    EXPECT_EQ(received.find("Q"), std::string::npos);
    EXPECT_NE(received.find("W\r"), received.rfind("W\r")); // read raw twice
    EXPECT_EQ(subFn->m_nIntroPairs, 34);
    EXPECT_EQ(subFn->m_nRepeatPairs, 2);
}

TEST_F(ModelLearnTest, LongSignalIsReadAgainWithTheExtendedLimit)
{
    auto learner = OpenLearner();
    auto subFn = LearnAndProcess(*learner, Named("long"));
    ASSERT_TRUE(subFn);
    // The test never sets this flag, so Process must have raised the limit itself.
    EXPECT_EQ(learner->m_prefs.bExtendedCapture, 1);
    EXPECT_GT(learner->m_nPairCount, 199);
    // One dialog over the whole run. The fixture cancels it, and Process still returns an object.
    EXPECT_EQ(m_nDialogs, 1);
}

TEST_F(ModelLearnTest, TypeOneDevice)
{
    UseDevice(1);
    auto learner = OpenLearner();
    // Confirms that opening recognised the device type, since the rate expected below depends on
    // it.
    ASSERT_EQ(learner->m_prefs.nHardwareType, 1);
    auto subFn = LearnAndProcess(*learner, Signals::NecHeld(0x00, 0x45, 4));
    ASSERT_TRUE(subFn);
    // The rate is not set here, yet it must end at 3 on this type of device.
    EXPECT_EQ(learner->m_prefs.nSampleRate, 3);
    EXPECT_EQ(subFn->m_nIntroPairs, 34);
    EXPECT_EQ(subFn->m_nRepeatPairs, 2);
}

TEST_F(ModelLearnTest, TheCaptureIsKeptForASecondProcess)
{
    auto learner = OpenLearner();
    auto first = LearnAndProcess(*learner, Signals::NecHeld(0x00, 0x45, 4));
    // No new Learn comes before this call, so the result can only come from the capture the
    // learner still holds.
    std::unique_ptr<CIrSubFnObj> second(learner->Process(0x11, 0));
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    // Indices mean something only through their table, so both must match for the two codes to be
    // the same.
    EXPECT_EQ(second->m_timingTable.Items(), first->m_timingTable.Items());
    EXPECT_EQ(second->m_indexSequence.Items(), first->m_indexSequence.Items());
}

} // namespace
