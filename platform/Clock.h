// The system clock (UTC) and sleeping, through one replaceable clock: the real
// clock by default, a virtual clock for tests that moves only when code
// sleeps or the serial backend reports an idle millisecond.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/Export.h"
#include "platform/Types.h"

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

IRPLATFORM_API void GetSystemTime(SYSTEMTIME* time);
IRPLATFORM_API void Sleep(DWORD milliseconds);

class IRPLATFORM_API IClock {
public:
    virtual ~IClock();
    virtual void Now(SYSTEMTIME* time) = 0;
    virtual void SleepMs(DWORD milliseconds) = 0;
    // One poll of the serial line found nothing; the virtual clock moves on.
    virtual void IdleMs(DWORD milliseconds) { (void)milliseconds; }
    // Microseconds on this clock's own time line (monotonic for the real one).
    virtual std::int64_t NowUs() = 0;
};

// Installs a clock; null restores the real one. Returns the previous clock.
IRPLATFORM_API IClock* SetClock(IClock* clock);
IRPLATFORM_API IClock& CurrentClock();

// Time that moves only when told. Starts at the given date and time of day (UTC).
class IRPLATFORM_API CVirtualClock : public IClock {
public:
    explicit CVirtualClock(int hour = 12, int minute = 0, int second = 0, int millisecond = 0);
    void Now(SYSTEMTIME* time) override;
    void SleepMs(DWORD milliseconds) override;
    void IdleMs(DWORD milliseconds) override { AdvanceUs(std::int64_t(milliseconds) * 1000); }
    std::int64_t NowUs() override { return m_nUs.load(); }

    void AdvanceUs(std::int64_t us) { m_nUs += us; }
    void AdvanceMs(std::int64_t ms) { AdvanceUs(ms * 1000); }
    // Sets the time of day; the clock may go back.
    void SetTimeOfDay(int hour, int minute, int second, int millisecond);
    std::int64_t SleptMs() const { return m_nSleptMs.load(); }

private:
    std::atomic<std::int64_t> m_nUs; // microseconds since 2026-12-22 00:00:00 UTC
    std::atomic<std::int64_t> m_nSleptMs{0};
};

// Installs a virtual clock for a scope.
class IRPLATFORM_API CScopedClock {
public:
    explicit CScopedClock(IClock* clock) : m_pPrevious(SetClock(clock)) {}
    ~CScopedClock() { SetClock(m_pPrevious); }
    CScopedClock(const CScopedClock&) = delete;
    CScopedClock& operator=(const CScopedClock&) = delete;

private:
    IClock* m_pPrevious;
};
