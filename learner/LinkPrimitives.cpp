// The timed reply primitives over the non-blocking poll of the serial port.
#include "learner/IrLearner.h"
#include "learner/LinkWords.h"
#include "platform/Deadline.h"
#include "platform/LengthyOp.h"
#include "platform/SerialPort.h"

using namespace LinkWords;

int CIrLearner::ElapsedMs(const SYSTEMTIME& start, const SYSTEMTIME& later)
{
    return CDeadline::ElapsedMs(start, later);
}

void CIrLearner::DrainInput()
{
    CDeadline(kDrainLimitMs).Wait([] {
        const int ch = vptReadChar();
        return ch == VPT_NOTHING || ch == VPT_FAULT ? EPoll::Done : EPoll::Again;
    });
}

int CIrLearner::WaitForChar(unsigned char wanted, unsigned int limitMs)
{
    bool found = false;
    CDeadline(limitMs).Wait([&] {
        found = vptReadChar() == wanted;
        return found || s_bAbortRequested.load() == 1 ? EPoll::Done : EPoll::Again;
    });
    return found ? 1 : 0;
}

int CIrLearner::ReadHexDigit()
{
    int ch = VPT_NOTHING;
    bool aborted = false;
    // A digit that comes on the pass on which the limit passes is too late.
    const bool inTime = CDeadline(kHexDigitLimitMs).Wait([&] {
        ch = vptReadChar();
        QnLengthyOp(m_hWnd);
        aborted = s_bAbortRequested.load() == 1;
        if (aborted) return EPoll::Done;
        return ch != VPT_NOTHING ? EPoll::InTime : EPoll::Again;
    });
    if (aborted || !inTime) return -1;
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
