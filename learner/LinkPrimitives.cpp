// The timed reply primitives over the non-blocking poll of the serial port.
#include "learner/IrLearner.h"
#include "platform/LengthyOp.h"
#include "platform/SerialPort.h"

namespace {

constexpr std::int32_t kMsPerDay = 86'400'000;
// A device that never stops sending cannot keep the input from draining.
constexpr unsigned kDrainLimitMs = 1000;

std::int32_t MsOfDay(const SYSTEMTIME& t)
{
    return t.wHour * 3'600'000 + t.wMinute * 60'000 + t.wSecond * 1'000 + t.wMilliseconds;
}

} // namespace

int CIrLearner::ElapsedMs(const SYSTEMTIME& start, const SYSTEMTIME& later)
{
    std::int32_t elapsed = MsOfDay(later) - MsOfDay(start);
    // Midnight passed: count across it rather than time out at once. A clock
    // set back comes out near a whole day, so a wait still ends.
    if (elapsed < 0) elapsed += kMsPerDay;
    return elapsed;
}

void CIrLearner::DrainInput()
{
    SYSTEMTIME start, now;
    GetSystemTime(&start);
    for (;;) {
        const int ch = vptReadChar();
        if (ch == VPT_NOTHING || ch == VPT_FAULT) return;
        GetSystemTime(&now);
        if (static_cast<unsigned>(ElapsedMs(start, now)) > kDrainLimitMs) return;
    }
}

int CIrLearner::WaitForChar(unsigned char wanted, unsigned int limitMs)
{
    SYSTEMTIME start, now;
    GetSystemTime(&start);
    for (;;) {
        if (vptReadChar() == wanted) return 1;
        if (s_bAbortRequested.load() == 1) return 0;
        GetSystemTime(&now);
        if (static_cast<unsigned>(ElapsedMs(start, now)) > limitMs) return 0;
    }
}

int CIrLearner::ReadHexDigit()
{
    SYSTEMTIME start, now;
    GetSystemTime(&start);
    int ch;
    for (;;) {
        ch = vptReadChar();
        QnLengthyOp(m_hWnd);
        if (s_bAbortRequested.load() == 1) return -1;
        GetSystemTime(&now);
        if (static_cast<unsigned>(ElapsedMs(start, now)) > 3000) return -1;
        if (ch != VPT_NOTHING) break;
    }
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    return -1;
}

int CIrLearner::ReadHexNumber()
{
    int v = 16 * ReadHexDigit();
    if (s_bAbortRequested.load() != 0) return 0;
    v += ReadHexDigit();
    if (v >= 128) {
        // One digit at a time: the order of the reads is the order on the wire.
        int b2 = 16 * ReadHexDigit();
        b2 += ReadHexDigit();
        int b3 = 16 * ReadHexDigit();
        b3 += ReadHexDigit();
        v = (v & 0x1F) * 65536 + b2 * 256 + b3;
    }
    return v < 0 ? 0 : v;
}
