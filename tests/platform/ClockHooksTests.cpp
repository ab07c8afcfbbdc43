// The replaceable clock (real UTC, virtual for tests) and the host hooks:
// the keep-alive call and Beep.
#include <gtest/gtest.h>

#include <ctime>

#include "platform/Clock.h"
#include "platform/LengthyOp.h"

namespace {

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
    EXPECT_EQ(t.wDay, day + 1);
    EXPECT_EQ(t.wDayOfWeek, (weekday + 1) % 7);
    EXPECT_EQ(clock.SleptMs(), 0);

    Sleep(100);
    GetSystemTime(&t);
    EXPECT_EQ(MsOfDay(t), 100);
    EXPECT_EQ(clock.SleptMs(), 100);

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
    IClock* previous = SetClock(&outer);
    EXPECT_EQ(previous, &real);
    EXPECT_EQ(SetClock(nullptr), &outer);
    EXPECT_EQ(&CurrentClock(), &real);
}

TEST(ClockTest, TheRealClockGivesTheUtcTimeOfDay)
{
    SYSTEMTIME t{};
    const std::time_t before = std::time(nullptr);
    GetSystemTime(&t);
    const std::time_t after = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&before, &utc);
    const int beforeS = (utc.tm_hour * 60 + utc.tm_min) * 60 + utc.tm_sec;
    gmtime_r(&after, &utc);
    const int afterS = (utc.tm_hour * 60 + utc.tm_min) * 60 + utc.tm_sec;
    const int got = MsOfDay(t) / 1000;
    EXPECT_TRUE(got == beforeS || got == afterS) << got << " not in " << beforeS << ".." << afterS;
    EXPECT_EQ(t.wYear, utc.tm_year + 1900);
    EXPECT_LT(t.wMilliseconds, 1000);
}

TEST(HooksTest, TheKeepAliveCallReachesTheHostsHandlerOnly)
{
    QnLengthyOp(nullptr); // no handler: returns
    int calls = 0;
    HWND seen = nullptr;
    int handle = 0;
    LengthyOpHandler previous = SetLengthyOpHandler([&](HWND window) {
        ++calls;
        seen = window;
    });
    QnLengthyOp(&handle);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, &handle);
    LengthyOpHandler mine = SetLengthyOpHandler(std::move(previous));
    ASSERT_TRUE(mine);
    QnLengthyOp(nullptr);
    EXPECT_EQ(calls, 1);
}

TEST(HooksTest, BeepGoesToTheHostsHandler)
{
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
