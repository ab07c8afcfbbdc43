// End to end over a real pseudo-terminal: what the learner sends arrives at
// the device model as the same code, and the stops stop it.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "fnmodel/IrFnObj.h"
#include "sim/PtyLine.h"
#include "sim/Signal.h"
#include "tests/transmit/TransmitFixture.h"

namespace {

// SetUp names this number in the IRLEARNER_COM9 variable too, so the two must change together.
constexpr int kPort = 9;

// Runs in real time, unlike TransmitTest with its virtual clock, so a test sends, polls the device
// model with Eventually, then compares a snapshot. The learner is opened once per test and keeps
// its own hardware handshake.
class TransmitPtyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_line.Start());
        ::setenv("IRLEARNER_COM9", m_line.SlavePath().c_str(), 1);
        // The line must be started and its path exported before this, since the port is found
        // through that variable.
        ASSERT_EQ(m_learner.OpenPort(kPort), IRL_SUCCESS);
        ASSERT_EQ(m_learner.m_prefs.nHardwareType, 2);
    }
    // Returns a copy taken inside WithDevice, so later device activity does not alter it.
    CDeviceTransmission Transmission()
    {
        return m_line.WithDevice([](CDeviceModel& device) { return device.Transmission(); });
    }
    // The device works in real time: give it up to two seconds to get there.
    template <typename Predicate>
    bool Eventually(Predicate done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        // Each round takes a fresh snapshot and tests it before the deadline, so a state already
        // reached passes without sleeping.
        while (!done(Transmission())) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // Declared before the line that is built on it, so it is also destroyed after it.
    CDeviceModel m_device{2};
    CPtyLine m_line{m_device};
    CIrLearner m_learner; // goes first: its ClosePort still reaches the device
};

TEST_F(TransmitPtyTest, LearnedCodeArrivesAsTheSameCode)
{
    CIrSubFnObj subFn;
    // Five pairs (2 + 3) need the ten indices, and 342 and 1500 exceed 255, so both bytes of a
    // timing value matter.
    FillSubFn(subFn, 105, 2, 3, {21, 64, 171, 342, 1500}, {3, 2, 0, 1, 0, 0, 0, 1, 3, 4});
    ASSERT_EQ(m_learner.DAVOK_StartTestContinuous(&subFn, 0x21), 1) << m_learner.m_nLastError;
    // The start call returns 30 ms after writing the frame without awaiting a reply, so arrival
    // has to be polled.
    ASSERT_TRUE(Eventually([](const CDeviceTransmission& tx) { return tx.nStarts == 1; }));

    const CDeviceTransmission tx = Transmission();
    EXPECT_TRUE(tx.bActive);
    EXPECT_TRUE(tx.bLearnedFrame);
    EXPECT_EQ(tx.nRejected, 0);
    EXPECT_EQ(tx.nFrameByte, 0x21);
    EXPECT_EQ(tx.nCarrierCode, 105);
    EXPECT_EQ(tx.nIntroPairs, 2);
    EXPECT_EQ(tx.nRepeatPairs, 3);
    EXPECT_EQ(tx.timingTable, std::vector<unsigned>(subFn.m_timingTable.Items()));
    EXPECT_EQ(tx.indices, std::vector<unsigned>(subFn.m_indexSequence.Items()));

    ASSERT_EQ(m_learner.DAVOK_StopTestContinuous(), 1) << m_learner.m_nLastError;
    // One stop call makes two passes, each sending the empty frame, hence two stops.
    EXPECT_TRUE(Eventually([](const CDeviceTransmission& stopped) { return !stopped.bActive && stopped.nStops == 2; }));
}

TEST_F(TransmitPtyTest, CodeLearnedFromTheDeviceGoesBackAsLearned)
{
    CHeldKey signal;
    ASSERT_TRUE(Signals::Find("nec", signal));
    m_line.WithDevice([&](CDeviceModel& device) { device.SetSignal(signal, 0); });
    ASSERT_EQ(m_learner.Learn(nullptr), 1) << m_learner.m_nLastError;
    const std::unique_ptr<CIrSubFnObj> learned(m_learner.Process(0x33, 0));
    ASSERT_TRUE(learned) << m_learner.m_nLastError;

    ASSERT_EQ(m_learner.DAVOK_StartTestContinuous(learned.get(), 0x33), 1) << m_learner.m_nLastError;
    ASSERT_TRUE(Eventually([](const CDeviceTransmission& tx) { return tx.nStarts == 1; }));
    const CDeviceTransmission tx = Transmission();
    EXPECT_TRUE(tx.bLearnedFrame);
    EXPECT_EQ(tx.nFrameByte, 0x33);
    // Expected values come from the learned object, not from constants, so this checks the round
    // trip whatever was learned.
    EXPECT_EQ(tx.nCarrierCode, learned->m_nCarrierCode);
    EXPECT_EQ(tx.nIntroPairs, learned->m_nIntroPairs);
    EXPECT_EQ(tx.nRepeatPairs, learned->m_nRepeatPairs);
    EXPECT_EQ(tx.timingTable, std::vector<unsigned>(learned->m_timingTable.Items()));
    EXPECT_EQ(tx.indices, std::vector<unsigned>(learned->m_indexSequence.Items()));
    EXPECT_EQ(2 * (tx.nIntroPairs + tx.nRepeatPairs), static_cast<int>(tx.indices.size()));
    ASSERT_EQ(m_learner.DAVOK_StopTestContinuous(), 1) << m_learner.m_nLastError;
}

TEST_F(TransmitPtyTest, StoredCodeStartsRepeatsAndStops)
{
    CIrMgr mgr;
    auto* fn = new CIrFnObj;
    auto* subFn = new CIrSubFnObj;
    FillWorkedExample(*subFn);
    fn->GetSubFnObjList()->AddTail(subFn);
    mgr.GetFnList()->AddTail(fn);
    CObList hostList;
    // Forgets the last function, so the first start below sends the full code.
    m_learner.InitializeTestSession();

    ASSERT_EQ(m_learner.StartTestContinuous(&mgr, fn, 0, &hostList), 1);
    ASSERT_TRUE(Eventually([](const CDeviceTransmission& tx) { return tx.nStarts == 1; }));
    EXPECT_EQ(Transmission().chCommand, 'C');
    // The leading 14 is 20, the count of all bytes here including itself.
    EXPECT_EQ(Transmission().strStoredHex, "1410FF00FF0F0069010203001600400156210100");

    // Same function with index 0 again, which PulseTest answers with the short repeat command.
    ASSERT_EQ(m_learner.StartTestContinuous(&mgr, fn, 0, &hostList), 1);
    EXPECT_TRUE(Eventually([](const CDeviceTransmission& tx) { return tx.nRepeatCommands == 1; }));

    ASSERT_EQ(m_learner.StopTestContinuous(), 1);
    // StopTestContinuous returns 1 even if the device was not ready, so only the device's state
    // proves the stop.
    EXPECT_TRUE(Eventually([](const CDeviceTransmission& tx) { return !tx.bActive && tx.nStops == 1; }));
    EXPECT_EQ(Transmission().nRejected, 0);
}

} // namespace
