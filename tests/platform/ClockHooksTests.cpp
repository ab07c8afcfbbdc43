// The replaceable clock (real UTC, virtual for tests) and the host hooks:
// the keep-alive call and Beep.
#include <gtest/gtest.h>

#include <ctime>

#include "platform/Clock.h"
#include "platform/LengthyOp.h"

namespace {

// Checks the replaceable system clock and the two host callbacks through the Win32-style calls
// that depend on them. A clock scope swaps the current clock, GetSystemTime and Sleep then act on
// it, and leaving the scope puts the former clock back. MsOfDay folds a reading into milliseconds
// since midnight, so one number checks a whole step. The current clock and both handlers outlive a
// test, so a test that replaces one has to restore it before it ends.
int MsOfDay(const SYSTEMTIME& t) { return ((t.wHour * 60 + t.wMinute) * 60 + t.wSecond) * 1000 + t.wMilliseconds; }

TEST(ClockTest, TheVirtualClockMovesOnlyWhenTold)
{
    CVirtualClock clock(23, 59, 59, 999);
    CScopedClock scoped(&clock);
    SYSTEMTIME t{};
    GetSystemTime(&t);
    EXPECT_EQ(MsOfDay(t), 86'399'999);
    const WORD day = t.wDay, weekday = t.wDayOfWeek;
    GetSystemTime(&t);
    EXPECT_EQ(MsOfDay(t), 86'399'999);

    clock.IdleMs(1); // an idle poll: midnight
    GetSystemTime(&t);
    EXPECT_EQ(MsOfDay(t), 0);
    // The rollover must carry into the date too. The day + 1 comparison holds as long as the
    // virtual date is not the last day of its month.
    EXPECT_EQ(t.wDay, day + 1);
    EXPECT_EQ(t.wDayOfWeek, (weekday + 1) % 7);
    // Idle time moves the clock but is kept out of the slept total, which the Sleep below does add
    // to.
    EXPECT_EQ(clock.SleptMs(), 0);

    Sleep(100);
    GetSystemTime(&t);
    EXPECT_EQ(MsOfDay(t), 100);
    EXPECT_EQ(clock.SleptMs(), 100);

    // Parts of a millisecond are kept between readings: 999 us still reads 100, and one more
    // microsecond completes the step to 101.
    clock.AdvanceUs(999);
    GetSystemTime(&t);
    EXPECT_EQ(MsOfDay(t), 100);
    clock.AdvanceUs(1);
    GetSystemTime(&t);
    EXPECT_EQ(MsOfDay(t), 101);

    clock.SetTimeOfDay(8, 30, 15, 250); // set back
    GetSystemTime(&t);
    EXPECT_EQ(t.wHour, 8);
    EXPECT_EQ(t.wMinute, 30);
    EXPECT_EQ(t.wSecond, 15);
    EXPECT_EQ(t.wMilliseconds, 250);
}

TEST(ClockTest, ScopesNestAndNullRestoresTheRealClock)
{
    IClock& real = CurrentClock();
    CVirtualClock outer, inner;
    {
        CScopedClock a(&outer);
        EXPECT_EQ(&CurrentClock(), &outer);
        {
            CScopedClock b(&inner);
            EXPECT_EQ(&CurrentClock(), &inner);
        }
        EXPECT_EQ(&CurrentClock(), &outer);
    }
    EXPECT_EQ(&CurrentClock(), &real);
    // SetClock returns the clock it replaces, and null selects the real clock again, which is what
    // undoes this unscoped change.
    IClock* previous = SetClock(&outer);
    EXPECT_EQ(previous, &real);
    EXPECT_EQ(SetClock(nullptr), &outer);
    EXPECT_EQ(&CurrentClock(), &real);
}

// The real clock reads CLOCK_REALTIME; the bounds are read from it too, so no
// resolution of another clock comes in (std::time reads a coarse clock that can
// still show the last second just after a second boundary).
struct tagRealNow {
    std::tm utc;
    int nMsOfDay;
};

tagRealNow RealNow()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tagRealNow now{};
    gmtime_r(&ts.tv_sec, &now.utc);
    // The nanoseconds are cut, not rounded, so the lower bound never lies ahead of the instant it
    // was read at.
    now.nMsOfDay = ((now.utc.tm_hour * 60 + now.utc.tm_min) * 60 + now.utc.tm_sec) * 1000 +
                   static_cast<int>(ts.tv_nsec / 1'000'000);
    return now;
}

TEST(ClockTest, TheRealClockGivesTheUtcTimeOfDay)
{
    SYSTEMTIME t{};
    const tagRealNow before = RealNow();
    GetSystemTime(&t);
    const tagRealNow after = RealNow();
    const int got = MsOfDay(t);
    // Midnight between the two readings: the day's count starts again.
    const bool inside = before.nMsOfDay <= after.nMsOfDay ? before.nMsOfDay <= got && got <= after.nMsOfDay
                                                          : before.nMsOfDay <= got || got <= after.nMsOfDay;
    EXPECT_TRUE(inside) << got << " not in " << before.nMsOfDay << ".." << after.nMsOfDay;
    // A count below the first reading means midnight has passed, so the date must be the later
    // one. With 86,399,999 before and 2 after, a reading of 1 belongs to the new day.
    const std::tm& day = got >= before.nMsOfDay ? before.utc : after.utc;
    EXPECT_EQ(t.wYear, day.tm_year + 1900);
    EXPECT_EQ(t.wMonth, day.tm_mon + 1);
    EXPECT_EQ(t.wDay, day.tm_mday);
    EXPECT_EQ(t.wDayOfWeek, day.tm_wday);
    EXPECT_LT(t.wMilliseconds, 1000);
}

TEST(HooksTest, TheKeepAliveCallReachesTheHostsHandlerOnly)
{
    QnLengthyOp(nullptr); // no handler: returns
    int calls = 0;
    HWND seen = nullptr;
    int handle = 0;
    // The handler holds references to this test's locals, so it must be taken out before they go
    // out of scope.
    LengthyOpHandler previous = SetLengthyOpHandler([&](HWND window) {
        ++calls;
        seen = window;
    });
    QnLengthyOp(&handle);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, &handle);
    LengthyOpHandler mine = SetLengthyOpHandler(std::move(previous));
    ASSERT_TRUE(mine);
    // With the earlier handler back in place, the count must stay at 1.
    QnLengthyOp(nullptr);
    EXPECT_EQ(calls, 1);
}

TEST(HooksTest, BeepGoesToTheHostsHandler)
{
    // Beep reports success before this test has set a handler of its own.
    EXPECT_EQ(Beep(1000, 50), TRUE);
    DWORD frequency = 0, duration = 0;
    BeepHandler previous = SetBeepHandler([&](DWORD f, DWORD d) {
        frequency = f;
        duration = d;
    });
    EXPECT_EQ(Beep(2000, 100), TRUE);
    EXPECT_EQ(frequency, 2000u);
    EXPECT_EQ(duration, 100u);
    SetBeepHandler(std::move(previous));
}

} // namespace
