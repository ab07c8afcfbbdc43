/*
 * Sends every time call here through one atomic pointer, g_clock, which starts at the real clock
 * and is swapped by SetClock. GetSystemTime and Sleep load the pointer on each call, so a swap
 * counts from the next call on, while a sleep already running stays with its clock. The virtual
 * clock derives all its date and time fields from one microsecond counter.
 */
#include "platform/Clock.h"

#include <cerrno>
#include <ctime>

namespace {

constexpr std::int64_t kUsPerDay = 86'400'000'000LL;
// 2026-12-22, a Tuesday: the virtual clock's day.
constexpr int kVirtualYear = 2026, kVirtualMonth = 12, kVirtualDay = 22, kVirtualWeekday = 2;

class CRealClock : public IClock {
public:
    void Now(SYSTEMTIME* out) override
    {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        std::tm tm{};
        gmtime_r(&ts.tv_sec, &tm);
        out->wYear = static_cast<WORD>(tm.tm_year + 1900);
        out->wMonth = static_cast<WORD>(tm.tm_mon + 1);
        out->wDayOfWeek = static_cast<WORD>(tm.tm_wday);
        out->wDay = static_cast<WORD>(tm.tm_mday);
        out->wHour = static_cast<WORD>(tm.tm_hour);
        out->wMinute = static_cast<WORD>(tm.tm_min);
        out->wSecond = static_cast<WORD>(tm.tm_sec);
        out->wMilliseconds = static_cast<WORD>(ts.tv_nsec / 1'000'000);
    }
    void SleepMs(DWORD milliseconds) override
    {
        // 1500 ms becomes 1 s and 500,000,000 ns, as the nanosecond part must stay below a second.
        // After a signal, nanosleep has left the unslept rest in left, so the loop sleeps only
        // that.
        timespec left{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1'000'000L};
        while (nanosleep(&left, &left) != 0 && errno == EINTR) {
        }
    }
    std::int64_t NowUs() override
    {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return std::int64_t(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
    }
};

CRealClock g_realClock;
// Not owned: an installed clock must outlive its time here.
std::atomic<IClock*> g_clock{&g_realClock};

} // namespace

IClock::~IClock() = default;

IClock* SetClock(IClock* clock)
{
    IClock* previous = g_clock.exchange(clock ? clock : &g_realClock);
    return previous;
}

IClock& CurrentClock() { return *g_clock.load(); }

void GetSystemTime(SYSTEMTIME* time) { CurrentClock().Now(time); }

void Sleep(DWORD milliseconds) { CurrentClock().SleepMs(milliseconds); }

CVirtualClock::CVirtualClock(int hour, int minute, int second, int millisecond) : m_nUs(0)
{
    SetTimeOfDay(hour, minute, second, millisecond);
}

void CVirtualClock::SleepMs(DWORD milliseconds)
{
    m_nSleptMs += milliseconds;
    AdvanceUs(std::int64_t(milliseconds) * 1000);
}

void CVirtualClock::SetTimeOfDay(int hour, int minute, int second, int millisecond)
{
    // Overwrites the whole counter, so days already passed are dropped too.
    m_nUs = ((std::int64_t(hour) * 60 + minute) * 60 + second) * 1'000'000LL + std::int64_t(millisecond) * 1000;
}

void CVirtualClock::Now(SYSTEMTIME* out)
{
    const std::int64_t us = m_nUs.load();
    // Rounds down, not towards zero, for a counter moved below its start: -1 us gives day -1 and
    // 23:59:59.999, where plain division would give day 0 and a negative time.
    const std::int64_t days = us >= 0 ? us / kUsPerDay : -((-us + kUsPerDay - 1) / kUsPerDay);
    const std::int64_t ms = (us - days * kUsPerDay) / 1000;
    // Days past the start only move the weekday and the day of the month; the
    // learner never reads the date.
    out->wYear = kVirtualYear;
    out->wMonth = kVirtualMonth;
    out->wDay = static_cast<WORD>(kVirtualDay + days);
    // The second % 7 keeps days before the start in range: three days back, -1 becomes 6, a
    // Saturday.
    out->wDayOfWeek = static_cast<WORD>(((kVirtualWeekday + days) % 7 + 7) % 7);
    out->wHour = static_cast<WORD>(ms / 3'600'000);
    out->wMinute = static_cast<WORD>(ms / 60'000 % 60);
    out->wSecond = static_cast<WORD>(ms / 1000 % 60);
    out->wMilliseconds = static_cast<WORD>(ms % 1000);
}
