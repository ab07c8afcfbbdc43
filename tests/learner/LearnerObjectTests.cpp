// The learner object: its status texts, a new learner's state, the two
// process-wide flags and the busy-flag claim.
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <vector>

#include "tests/learner/LearnerFixture.h"

namespace {

using LearnerObjectTest = LearnerTest;

TEST_F(LearnerObjectTest, EveryStatusHasItsTextAndAnyOtherValueIsUnknown)
{
    static constexpr struct {
        int status;
        const char* text;
    } kRows[] = {
        {100, "Success"},
        {101, "Communications error"},
        {102, "Communications error"},
        {103, "Error retreiving data"},
        {104, "Invalid timing words"},
        {105, "Invalid data words"},
        {106, "Function contains no data"},
        {107, "Waiting"},
        {108, "User Abort"},
        {109, "Error computing function"},
        {110, "IR Code Error"},
        {111, "Function does not contain valid data"},
        {112, "<Unknown>"},
        {113, "<Unknown>"},
        {114, "<Unknown>"},
        {115, "<Unknown>"},
        {99, "<Unknown>"},
        {0, "<Unknown>"},
        {-1, "<Unknown>"},
        {800, "<Unknown>"},
        {INT_MIN, "<Unknown>"},
        {INT_MAX, "<Unknown>"},
    };
    m_learner.m_nLastError = 4242;
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.status);
        EXPECT_EQ(m_learner.GetErrorMessage(row.status), row.text);
    }
    EXPECT_EQ(m_learner.m_nLastError, 4242);
}

TEST_F(LearnerObjectTest, ANewLearnerStartsTheSameEveryTime)
{
    // Whatever the memory held before, a new learner's fields start at 0.
    alignas(CIrLearner) unsigned char storage[sizeof(CIrLearner)];
    std::memset(storage, 0xA5, sizeof storage);
    auto* learner = new (storage) CIrLearner;
    EXPECT_EQ(learner->m_pLastTestFn, nullptr);
    EXPECT_EQ(learner->m_nLastTestIndex, 0);
    EXPECT_EQ(learner->m_nCarrierCode, 0u);
    EXPECT_EQ(learner->m_pDebugWnd, nullptr);
    EXPECT_EQ(learner->m_nCarrierPeriod, 0);
    EXPECT_EQ(learner->m_nLastError, 0);
    EXPECT_EQ(learner->m_nPairCount, 0);
    EXPECT_TRUE(learner->m_strLearnText.IsEmpty());
    EXPECT_TRUE(learner->m_strSpareText.IsEmpty());
    for (int i = 0; i < IRL_MAX_PAIRS; ++i) {
        ASSERT_EQ(learner->m_marks[i], 0);
        ASSERT_EQ(learner->m_spaces[i], 0);
        ASSERT_EQ(learner->m_links[i], 0);
    }
    for (int i = 0; i < IRL_TABLE_ROOM; ++i) {
        ASSERT_EQ(learner->m_valueCounts[i], 0);
        ASSERT_EQ(learner->m_valueMap[i], 0u);
    }
    EXPECT_EQ(learner->m_prefs.nHardwareType, 0);
    EXPECT_EQ(learner->m_prefs.nSampleRate, 2);
    EXPECT_EQ(learner->m_portSettings.nComPort, 0);
    EXPECT_EQ(learner->GetSafeHwnd(), nullptr);
    EXPECT_EQ(learner->GetRuntimeClass(), &CWnd::classCWnd);
    EXPECT_TRUE(learner->m_customFreqs.IsEmpty());
    learner->~CIrLearner();
}

TEST_F(LearnerObjectTest, TheConstructorLoadsTheCustomFrequencies)
{
    m_profile.Write("[Custom Frequencies]\nBand1=30000,31000,200\n");
    CIrLearner learner;
    ASSERT_EQ(learner.m_customFreqs.GetCount(), 1);
    auto* band = static_cast<CCustomFreq*>(learner.m_customFreqs.GetHead());
    EXPECT_EQ(band->m_nCode, 200);
}

TEST_F(LearnerObjectTest, AnAbortIsRecordedOnlyWhileATaskRuns)
{
    static_assert(std::is_same_v<decltype(CIrLearner::s_bTaskRunning), std::atomic<int>>);
    static_assert(std::is_same_v<decltype(CIrLearner::s_bAbortRequested), std::atomic<int>>);

    CIrLearner::AbortLearnTask();
    EXPECT_EQ(CIrLearner::s_bAbortRequested.load(), 0);
    {
        CTaskClaim task;
        ASSERT_TRUE(task.TryClaim());
        CIrLearner::AbortLearnTask();
        EXPECT_EQ(CIrLearner::s_bAbortRequested.load(), 1);
    }
    EXPECT_EQ(CIrLearner::s_bTaskRunning.load(), 0);
}

TEST(TaskClaimTest, OneClaimAtATimeAndOnlyTheHolderReleases)
{
    ResetLearnerFlags();
    {
        CTaskClaim first;
        ASSERT_TRUE(first.TryClaim());
        EXPECT_TRUE(first.IsHeld());
        EXPECT_EQ(CIrLearner::s_bTaskRunning.load(), 1);
        {
            CTaskClaim second;
            EXPECT_FALSE(second.TryClaim());
            EXPECT_FALSE(second.IsHeld());
            second.Release(); // a claim that failed must not free the holder's flag
        }
        EXPECT_EQ(CIrLearner::s_bTaskRunning.load(), 1);
        first.Release();
        EXPECT_EQ(CIrLearner::s_bTaskRunning.load(), 0);
        first.Release();
        CTaskClaim third;
        EXPECT_TRUE(third.TryClaim());
    }
    EXPECT_EQ(CIrLearner::s_bTaskRunning.load(), 0);
}

TEST(TaskClaimTest, AnExceptionLeavingTheTaskReleasesTheFlag)
{
    ResetLearnerFlags();
    try {
        CTaskClaim task;
        ASSERT_TRUE(task.TryClaim());
        throw std::bad_alloc();
    } catch (const std::bad_alloc&) {
    }
    EXPECT_EQ(CIrLearner::s_bTaskRunning.load(), 0);
    CTaskClaim next;
    EXPECT_TRUE(next.TryClaim());
}

TEST(TaskClaimTest, WaitAndClaimTakesTheFlagOnceTheHolderLetsGo)
{
    ResetLearnerFlags();
    auto holder = std::make_unique<CTaskClaim>();
    ASSERT_TRUE(holder->TryClaim());
    std::atomic<bool> claimed{false};
    std::thread waiter([&] {
        CTaskClaim task;
        task.WaitAndClaim();
        claimed = true;
        EXPECT_EQ(CIrLearner::s_bTaskRunning.load(), 1);
    });
    for (int i = 0; i < 1000; ++i) std::this_thread::yield();
    EXPECT_FALSE(claimed.load());
    holder.reset();
    waiter.join();
    EXPECT_TRUE(claimed.load());
    EXPECT_EQ(CIrLearner::s_bTaskRunning.load(), 0);
}

TEST(TaskClaimTest, OfManyThreadsRacingForTheFlagExactlyOneWins)
{
    ResetLearnerFlags();
    constexpr int kThreads = 8;
    std::atomic<int> ready{0};
    std::atomic<int> winners{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    std::vector<std::unique_ptr<CTaskClaim>> claims;
    for (int i = 0; i < kThreads; ++i) claims.push_back(std::make_unique<CTaskClaim>());
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            ++ready;
            while (!go.load()) std::this_thread::yield();
            if (claims[static_cast<size_t>(i)]->TryClaim()) ++winners;
        });
    }
    while (ready.load() < kThreads) std::this_thread::yield();
    go = true;
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(winners.load(), 1);
    claims.clear();
    EXPECT_EQ(CIrLearner::s_bTaskRunning.load(), 0);
}

} // namespace
