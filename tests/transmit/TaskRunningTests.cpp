// While a learn or process task holds the busy flag, every test transmission
// of every learner in the process is refused with 107; the stored-code stop
// is not.
#include "fnmodel/IrFnObj.h"
#include "tests/transmit/TransmitFixture.h"

namespace {

using TaskRunningTest = TransmitTest;

TEST_F(TaskRunningTest, TransmissionsOfEveryLearnerAreRefused)
{
    CIrMgr mgr;
    auto* fn = new CIrFnObj;
    auto* subFn = new CIrSubFnObj;
    FillWorkedExample(*subFn);
    fn->GetSubFnObjList()->AddTail(subFn);
    mgr.GetFnList()->AddTail(fn);
    CObList hostList;

    // Refused even where the checks after the flag would refuse too.
    CIrSubFnObj noCarrier;
    FillSubFn(noCarrier, 42, 1, 2, {22}, {5});

    CIrLearner second;
    second.InitializeTestSession();
    // The second learner's next call would be the repeat: refused as well.
    ASSERT_EQ(second.StartTestContinuous(&mgr, fn, 0, &hostList), 1);
    TakeSent();
    {
        CTaskClaim claim;
        ASSERT_TRUE(claim.TryClaim());
        for (CIrLearner* learner : {&m_learner, &second}) {
            SCOPED_TRACE(learner == &m_learner ? "first learner" : "second learner");
            EXPECT_EQ(learner->StartTestContinuous(&mgr, fn, 0, &hostList), 0);
            EXPECT_EQ(learner->m_nLastError, IRL_ERR_BUSY);
            EXPECT_EQ(learner->PulseTest(&mgr, fn, 1, &hostList, 'X'), 0);
            EXPECT_EQ(learner->m_nLastError, IRL_ERR_BUSY);
            EXPECT_EQ(learner->DAVOK_StartTestContinuous(subFn, 0), 0);
            EXPECT_EQ(learner->m_nLastError, IRL_ERR_BUSY);
            EXPECT_EQ(learner->DAVOK_StartTestContinuous(&noCarrier, 0), 0);
            EXPECT_EQ(learner->m_nLastError, IRL_ERR_BUSY);
            EXPECT_EQ(learner->DAVOK_StopTestContinuous(), 0);
            EXPECT_EQ(learner->m_nLastError, IRL_ERR_BUSY);
            EXPECT_EQ(TakeSent(), "");
            // The stored-code stop does not look at the flag.
            EXPECT_EQ(learner->StopTestContinuous(), 1);
            EXPECT_EQ(TakeSent(), "C0\r");
        }
    }
    // A refused send remembered nothing: the first send after the task is full.
    EXPECT_EQ(m_learner.StartTestContinuous(&mgr, fn, 0, &hostList), 1);
    EXPECT_EQ(TakeSent().substr(0, 4), "C114");
    EXPECT_EQ(second.StartTestContinuous(&mgr, fn, 0, &hostList), 1);
    EXPECT_EQ(TakeSent(), "C2\r");
}

} // namespace
