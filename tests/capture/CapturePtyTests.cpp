// A held NEC key learned over a real pseudo-terminal, with the device model
// on the other side in real time.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <numeric>

#include "learner/IrLearner.h"
#include "platform/Dialog.h"
#include "platform/Profile.h"
#include "sim/PtyLine.h"
#include "sim/Signal.h"

namespace {

class CapturePtyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Profile::SetPath(::testing::TempDir() + "irlearner-capture-pty-no-profile.ini");
        ASSERT_TRUE(m_line.Start());
        setenv("IRLEARNER_COM8", m_line.SlavePath().c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("IRLEARNER_COM8");
        Profile::SetPath("");
    }
    CDeviceModel m_device{2};
    CPtyLine m_line{m_device};
};

TEST_F(CapturePtyTest, NecHeldKey)
{
    CIrLearner learner;
    ASSERT_EQ(learner.OpenPort(8), IRL_SUCCESS);
    const CHeldKey nec = Signals::NecHeld(0x00, 0x45, 4);
    m_line.WithDevice([&](CDeviceModel& device) { device.SetSignal(nec, 0); });

    const auto start = std::chrono::steady_clock::now();
    CWnd host;
    ASSERT_EQ(learner.Learn(&host), 1);
    ASSERT_EQ(learner.m_nLastError, IRL_SUCCESS);
    std::unique_ptr<CIrSubFnObj> subFn(learner.Process(0, 0));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    ASSERT_TRUE(subFn);
    EXPECT_EQ(learner.m_nLastError, IRL_SUCCESS);
    EXPECT_EQ(subFn->m_nIntroPairs, 34);
    EXPECT_EQ(subFn->m_nRepeatPairs, 2);
    EXPECT_NEAR(subFn->m_nCarrierCode, 105, 1);
    EXPECT_EQ(subFn->m_indexSequence.GetSize(), 72);
    EXPECT_EQ(CIrLearner::s_bTaskRunning.load(), 0);
    const double heldSeconds = ircode::TotalUs(nec.HeldUs()) / 1e6;
    RecordProperty("learn_seconds", std::to_string(seconds));
    RecordProperty("key_held_seconds", std::to_string(heldSeconds));
}

} // namespace
