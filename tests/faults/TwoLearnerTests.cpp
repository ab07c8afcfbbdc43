// Two learners in one process share the busy and abort flags and the one
// port of the serial library: while one learns, the other is refused or
// waits, from the same thread and from another; and deleting one closes the
// port under the other, which gets it back by opening it again.
#include <atomic>
#include <chrono>
#include <thread>

#include "tests/faults/FaultSupport.h"
#include "tests/transmit/TransmitFixture.h"

namespace {

using namespace std::chrono_literals;

class TwoLearnerTest : public CFaultFixture {
protected:
    // The first learner, on a device armed by nobody yet: the test presses.
    std::unique_ptr<CIrLearner> FirstLearner()
    {
        Replug();
        CHeldKey nec;
        EXPECT_TRUE(Signals::Find("nec", nec));
        m_device.SetSignal(nec, -1);
        return OpenLearner();
    }
};

TEST_F(TwoLearnerTest, TheOtherIsRefusedWhileOneLearns)
{
    auto first = FirstLearner();
    CIrLearner second;
    second.m_prefs.nHardwareType = 2;
    second.m_nLastError = 4242; // a refused Learn leaves the status alone
    CIrSubFnObj example;
    FillWorkedExample(example);

    CFaultHost host;
    host.m_onPoll = [&](int poll) {
        if (poll != 10) return;
        EXPECT_EQ(second.Learn(&host), 0);
        EXPECT_EQ(second.m_nLastError, 4242);
        EXPECT_EQ(second.DAVOK_StartTestContinuous(&example, 0), 0);
        EXPECT_EQ(second.m_nLastError, IRL_ERR_BUSY);
        EXPECT_EQ(second.DAVOK_StopTestContinuous(), 0);
        EXPECT_EQ(second.m_nLastError, IRL_ERR_BUSY);
        PressKey();
    };
    EXPECT_EQ(first->Learn(&host), 1);
    EXPECT_EQ(first->m_nLastError, IRL_SUCCESS);
    ExpectFlagsFree();

    // The task over, the second learner reads the capture the first one made.
    std::unique_ptr<CIrSubFnObj> learned(second.Process(0, 0));
    ASSERT_NE(learned, nullptr);
    EXPECT_EQ(second.m_nLastError, IRL_SUCCESS);
    EXPECT_EQ(learned->m_nIntroPairs, 34);
    EXPECT_EQ(learned->m_nRepeatPairs, 2);
    ExpectFlagsFree();
}

TEST_F(TwoLearnerTest, AProcessOnAnotherThreadWaitsForTheLearn)
{
    auto first = FirstLearner();
    CIrLearner second;
    second.m_prefs.nHardwareType = 2;

    std::atomic<bool> started{false}, done{false};
    std::unique_ptr<CIrSubFnObj> learned;
    std::thread other;
    CFaultHost host;
    host.m_onPoll = [&](int poll) {
        if (poll == 10) {
            other = std::thread([&] {
                started = true;
                learned.reset(second.Process(0, 0));
                done = true;
            });
            while (!started) std::this_thread::yield();
        }
        if (poll == 20) {
            // Still waiting for the busy flag: it cannot have read anything.
            std::this_thread::sleep_for(50ms);
            EXPECT_FALSE(done);
            PressKey();
        }
    };
    EXPECT_EQ(first->Learn(&host), 1);
    other.join();
    ASSERT_NE(learned, nullptr);
    EXPECT_EQ(second.m_nLastError, IRL_SUCCESS);
    EXPECT_EQ(learned->m_nIntroPairs, 34);
    ExpectFlagsFree();
}

TEST_F(TwoLearnerTest, DeletingOneClosesThePortUnderTheOther)
{
    auto first = [this] {
        Replug();
        return OpenLearner();
    }();
    CIrSubFnObj example;
    FillWorkedExample(example);
    {
        CIrLearner passing; // for instance a settings page's own learner
    }
    EXPECT_FALSE(m_line.IsOpen());
    EXPECT_EQ(first->DAVOK_StartTestContinuous(&example, 0), 0);
    EXPECT_EQ(first->m_nLastError, IRL_ERR_COMM);
    ExpectFlagsFree();

    SCOPED_TRACE("opened again");
    // The device was left at the fast rate: the first open finds nothing and
    // moves it back, the second finds it.
    EXPECT_EQ(first->OpenPort(1), 0);
    ASSERT_EQ(first->OpenPort(1), IRL_SUCCESS);
    EXPECT_EQ(first->DAVOK_StartTestContinuous(&example, 0), 1);
    EXPECT_EQ(first->m_nLastError, IRL_SUCCESS);
    EXPECT_EQ(first->DAVOK_StopTestContinuous(), 1);
    ExpectNextLearnWorks(*first);
}

} // namespace
