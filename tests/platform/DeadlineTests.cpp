// The deadline of a polling loop on the virtual clock: at least one poll,
// where the clock is read relative to the poll, which answer wins on the pass
// on which the limit passes, and the count across midnight.
#include <gtest/gtest.h>

#include "platform/Deadline.h"

namespace {

TEST(DeadlineTest, PollsAndTimesOutInTheOrderItsClockReadingSays)
{
    constexpr int kNoon = 43'200'000, kMidnight = 86'400'000; // ms of the day
    constexpr EClockRead kAfter = EClockRead::AfterPoll, kBefore = EClockRead::BeforePoll;
    constexpr int kForever = 0;
    static constexpr struct {
        const char* name;
        int startMs; // of the day
        unsigned limitMs;
        EClockRead clockRead;
        int advanceBeforeMs; // between the start and the first poll
        int finishAt;        // the poll that finishes (kForever: none)
        EPoll finish;
        bool finished;
        int polls;
    } kRows[] = {
        // Each poll rests a millisecond, as an empty read of the line does.
        {"read after the poll: out after limit + 1 polls", kNoon, 3, kAfter, 0, kForever, EPoll::Again, false, 4},
        {"read before the poll: one poll more", kNoon, 3, kBefore, 0, kForever, EPoll::Again, false, 5},
        {"done on the pass the limit passes", kNoon, 3, kAfter, 0, 4, EPoll::Done, true, 4},
        {"in time before it", kNoon, 3, kAfter, 0, 3, EPoll::InTime, true, 3},
        {"in time on the pass the limit passes: too late", kNoon, 3, kAfter, 0, 4, EPoll::InTime, false, 4},
        {"read before: done on the last pass", kNoon, 3, kBefore, 0, 5, EPoll::Done, true, 5},
        {"read before: in time on the last pass is too late", kNoon, 3, kBefore, 0, 5, EPoll::InTime, false, 5},
        // A limit that has passed before the loop starts still gets its poll.
        {"limit passed before the first poll", kNoon, 3, kAfter, 10, kForever, EPoll::Again, false, 1},
        {"limit passed before the first poll, read before", kNoon, 3, kBefore, 10, kForever, EPoll::Again, false, 1},
        {"limit passed before the first poll, which finishes", kNoon, 3, kAfter, 10, 1, EPoll::Done, true, 1},
        {"a zero limit polls once", kNoon, 0, kAfter, 0, kForever, EPoll::Again, false, 1},
        // The time of day starts again at midnight; the count goes on.
        {"across midnight", kMidnight - 2, 3, kAfter, 0, kForever, EPoll::Again, false, 4},
        {"across midnight, read before", kMidnight - 1, 3, kBefore, 0, kForever, EPoll::Again, false, 5},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        CVirtualClock clock(0, 0, 0, row.startMs);
        CScopedClock scoped(&clock);
        CDeadline deadline(row.limitMs, row.clockRead);
        clock.AdvanceMs(row.advanceBeforeMs);
        int polls = 0;
        const bool finished = deadline.Wait([&] {
            clock.IdleMs(1);
            return ++polls == row.finishAt ? row.finish : EPoll::Again;
        });
        EXPECT_EQ(finished, row.finished);
        EXPECT_EQ(polls, row.polls);
    }
}

TEST(DeadlineTest, AClockSetBackEndsTheWait)
{
    CVirtualClock clock(12, 0, 0, 0);
    CScopedClock scoped(&clock);
    int polls = 0;
    EXPECT_FALSE(CDeadline(2000).Wait([&] {
        ++polls;
        clock.SetTimeOfDay(11, 0, 0, 0); // counts as nearly a whole day
        return EPoll::Again;
    }));
    EXPECT_EQ(polls, 1);
}

TEST(DeadlineTest, HasPassedReadsTheClockEachTime)
{
    CVirtualClock clock(23, 59, 59, 500);
    CScopedClock scoped(&clock);
    CDeadline deadline(1000);
    EXPECT_FALSE(deadline.HasPassed());
    clock.AdvanceMs(1000); // 00:00:00.500
    EXPECT_FALSE(deadline.HasPassed());
    clock.AdvanceMs(1);
    EXPECT_TRUE(deadline.HasPassed());
}

} // namespace
