/*
 * Stamps the start time on construction and compares the time of day since then with the limit on
 * each check.
 */
#include "platform/Deadline.h"

#include <cstdint>

namespace {

constexpr std::int32_t kMsPerDay = 86'400'000;

std::int32_t MsOfDay(const SYSTEMTIME& t)
{
    return t.wHour * 3'600'000 + t.wMinute * 60'000 + t.wSecond * 1'000 + t.wMilliseconds;
}

} // namespace

CDeadline::CDeadline(unsigned limitMs, EClockRead clockRead) : m_start{}, m_nLimitMs(limitMs), m_eClockRead(clockRead)
{
    GetSystemTime(&m_start);
}

bool CDeadline::HasPassed()
{
    SYSTEMTIME now;
    GetSystemTime(&now);
    return static_cast<unsigned>(ElapsedMs(m_start, now)) > m_nLimitMs;
}

int CDeadline::ElapsedMs(const SYSTEMTIME& start, const SYSTEMTIME& later)
{
    std::int32_t elapsed = MsOfDay(later) - MsOfDay(start);
    // From 23:59:59.900 to 00:00:00.100 the difference is -86,399,800; adding a day gives 200 ms.
    if (elapsed < 0) elapsed += kMsPerDay;
    return elapsed;
}
