// The timed reply primitives: hex numbers and digits, waits for a framing
// character, draining the input, and the millisecond clock, with their exact
// time limits on the virtual clock.
#include <climits>
#include <string>

#include "tests/learner/LearnerFixture.h"

namespace {

SYSTEMTIME TimeOfDay(int hour, int minute, int second, int ms, int day = 1)
{
    SYSTEMTIME t{};
    t.wYear = 2026;
    t.wMonth = 12;
    t.wDay = static_cast<WORD>(day);
    t.wHour = static_cast<WORD>(hour);
    t.wMinute = static_cast<WORD>(minute);
    t.wSecond = static_cast<WORD>(second);
    t.wMilliseconds = static_cast<WORD>(ms);
    return t;
}

constexpr int kDayMs = 86'400'000;

TEST(ElapsedMsTest, CountsMillisecondsOfTheDayAcrossMidnightAndAClockSetBack)
{
    static constexpr struct {
        const char* name;
        int from[4];
        int to[4];
        int expected;
    } kRows[] = {
        {"same instant", {12, 0, 0, 0}, {12, 0, 0, 0}, 0},
        {"three seconds", {12, 0, 0, 0}, {12, 0, 3, 0}, 3000},
        {"every field weighs", {1, 2, 3, 4}, {2, 4, 6, 8}, 3'600'000 + 2 * 60'000 + 3 * 1000 + 4},
        {"whole day but one ms", {0, 0, 0, 0}, {23, 59, 59, 999}, kDayMs - 1},
        // Midnight passed: counted across it, not a day less (which would end
        // every wait running at midnight at once).
        {"across midnight", {23, 59, 59, 990}, {0, 0, 0, 10}, 20},
        // A clock set back comes out near a whole day: far past any limit.
        {"clock set back an hour", {12, 0, 0, 0}, {11, 0, 0, 0}, kDayMs - 3'600'000},
        {"clock set back one ms", {12, 0, 0, 1}, {12, 0, 0, 0}, kDayMs - 1},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        const SYSTEMTIME from = TimeOfDay(row.from[0], row.from[1], row.from[2], row.from[3]);
        const SYSTEMTIME to = TimeOfDay(row.to[0], row.to[1], row.to[2], row.to[3], 9);
        EXPECT_EQ(CIrLearner::ElapsedMs(from, to), row.expected);
        EXPECT_GE(CIrLearner::ElapsedMs(from, to), 0);
    }
}

using ReadHexNumberTest = LearnerTest;

TEST_F(ReadHexNumberTest, ReadsShortAndLongFormsStrictlyInWireOrder)
{
    static constexpr struct {
        const char* name;
        const char* bytes;
        int expected;
        int nextPoll; // what is left for the next reader
    } kRows[] = {
        {"largest short form", "7F", 127, -2},
        {"long form of zero", "800000", 0, -2},
        {"largest value", "FFFFFF", 0x1F * 65536 + 0xFF * 256 + 0xFF, -2},
        {"bits 5 and 7 of the first byte dropped", "A51234", 5 * 65536 + 0x12 * 256 + 0x34, -2},
        {"lower case", "abcdef", 0x0B * 65536 + 0xCD * 256 + 0xEF, -2},
        {"upper case alike", "ABCDEF", 0x0B * 65536 + 0xCD * 256 + 0xEF, -2},
        {"small value in the long form", "800005", 5, -2},
        {"short form stops after two digits", "12x", 18, 'x'},
        {"long form stops after six digits", "8000017F", 1, '7'},
        {"zero ends a list", "00", 0, -2},
        {"a later digit fails as -1", "3\r", 47, -2},
        {"a failed first digit gives 0", "x5", 0, -2},
        // 16*8 + 1 = 129, then four failed digits: 1*65536 - 17*256 - 17.
        {"long form cut short", "81\r", 61167, -2},
        {"long form cut short to a negative", "80", 0, -2},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        CRowDevice line;
        line.device.Pending(row.bytes);
        EXPECT_EQ(m_learner.ReadHexNumber(), row.expected);
        EXPECT_EQ(line.NextPoll(), row.nextPoll);
    }
}

TEST_F(ReadHexNumberTest, ADigitThatNeverComesFailsAfterItsOwnThreeSeconds)
{
    CRowDevice line;
    line.device.Pending("3");
    EXPECT_EQ(m_learner.ReadHexNumber(), 47);
    EXPECT_EQ(line.ElapsedMs(), 3001);
}

TEST_F(ReadHexNumberTest, AbortSeenAfterTheFirstDigitGivesZeroAndALaterAbortFailsTheRest)
{
    static constexpr struct {
        const char* name;
        int abortOnKeepAlive; // the keep-alive call that makes the host abort (0: before the read)
        const char* bytes;
        int expected;
        int nextPoll;
    } kRows[] = {
        // The first digit's poll is the one abort check: one poll, result 0.
        {"already aborted", 0, "7F", 0, 'F'},
        {"aborted while the first digit is read", 1, "7F", 0, 'F'},
        // 16*8, then the second digit is lost to the abort: 128 - 1 = 127.
        {"aborted at the second digit", 2, "8123456", 127, '2'},
        // 16*8 + 1 = 129, then four failed digits.
        {"aborted at the third digit", 3, "8123456", 61167, '6'},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        CRowDevice line;
        line.device.Pending(row.bytes);
        int calls = 0;
        CTaskClaim task;
        ASSERT_TRUE(task.TryClaim());
        if (row.abortOnKeepAlive == 0) CIrLearner::AbortLearnTask();
        SetLengthyOpHandler([&](HWND) {
            if (++calls == row.abortOnKeepAlive) CIrLearner::AbortLearnTask();
        });
        EXPECT_EQ(m_learner.ReadHexNumber(), row.expected);
        EXPECT_EQ(line.NextPoll(), row.nextPoll);
        SetLengthyOpHandler(nullptr);
        CIrLearner::s_bAbortRequested.store(0);
    }
}

TEST_F(ReadHexNumberTest, AlreadyAbortedPollsOnce)
{
    CRowDevice line;
    line.device.Pending("7F");
    RequestAbort();
    EXPECT_EQ(m_learner.ReadHexNumber(), 0);
    EXPECT_EQ(line.device.ReadCount(), 1);
}

using ReadHexDigitTest = LearnerTest;

TEST_F(ReadHexDigitTest, MapsEveryHexDigitAndRejectsTheNeighbours)
{
    static constexpr struct {
        char byte;
        int expected;
    } kRows[] = {
        {'0', 0},  {'9', 9},  {'A', 10}, {'F', 15}, {'a', 10}, {'f', 15},  {'/', -1},
        {':', -1}, {'@', -1}, {'G', -1}, {'`', -1}, {'g', -1}, {'\0', -1}, {'\xFF', -1},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(std::string("byte ") + std::to_string(static_cast<unsigned char>(row.byte)));
        CRowDevice line;
        line.device.Pending(std::string(1, row.byte));
        line.device.Pending("5", 10);
        EXPECT_EQ(m_learner.ReadHexDigit(), row.expected);
        // A byte that is no digit is consumed all the same.
        EXPECT_EQ(m_learner.ReadHexDigit(), 5);
    }
}

TEST_F(ReadHexDigitTest, TheThreeSecondBoundaryIsExactAndTheByteOfTheFailingPassIsLost)
{
    static constexpr struct {
        const char* name;
        int keepAliveMs; // how long the host's message processing takes on the first pass
        int expected;
    } kRows[] = {
        {"polled at exactly 3000 ms counts", 3000, 7},
        {"polled at 3001 ms is lost", 3001, -1},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        CRowDevice line;
        line.device.Pending("7");
        bool first = true;
        SetLengthyOpHandler([&](HWND) {
            if (first) line.clock.AdvanceMs(row.keepAliveMs);
            first = false;
        });
        EXPECT_EQ(m_learner.ReadHexDigit(), row.expected);
        EXPECT_EQ(line.NextPoll(), -2);
        SetLengthyOpHandler(nullptr);
    }
}

TEST_F(ReadHexDigitTest, WaitsForADigitUpToThreeSecondsOfIdlePolls)
{
    static constexpr struct {
        int arrivesMs;
        int expected;
        int elapsedMs;
    } kRows[] = {{0, 4, 0}, {2999, 4, 2999}, {3000, 4, 3000}, {3001, -1, 3001}};
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.arrivesMs);
        CRowDevice line;
        line.device.Pending("4", row.arrivesMs);
        EXPECT_EQ(m_learner.ReadHexDigit(), row.expected);
        EXPECT_EQ(line.ElapsedMs(), row.elapsedMs);
    }
}

TEST_F(ReadHexDigitTest, KeepsTheHostAliveWithTheLearnersHandleOnEveryPoll)
{
    CRowDevice line;
    line.device.Pending("C", 5);
    int dummy = 0;
    m_learner.m_hWnd = &dummy;
    int calls = 0;
    SetLengthyOpHandler([&](HWND window) {
        EXPECT_EQ(window, &dummy);
        ++calls;
    });
    EXPECT_EQ(m_learner.ReadHexDigit(), 12);
    EXPECT_EQ(calls, line.device.ReadCount());
    EXPECT_EQ(calls, 6);
    m_learner.m_hWnd = nullptr;
}

TEST_F(ReadHexDigitTest, APortFaultFailsAtOnce)
{
    CRowDevice line;
    line.device.SetFaultAtUs(line.clock.NowUs());
    EXPECT_EQ(m_learner.ReadHexDigit(), -1);
    EXPECT_EQ(line.device.ReadCount(), 1);
}

using WaitForCharTest = LearnerTest;

TEST_F(WaitForCharTest, SkipsOtherBytesAndLeavesWhatFollows)
{
    CRowDevice line;
    line.device.Pending("xy>z");
    EXPECT_EQ(m_learner.WaitForChar('>', 2000), 1);
    EXPECT_EQ(line.NextPoll(), 'z');
}

TEST_F(WaitForCharTest, TheLimitIsInclusive)
{
    static constexpr struct {
        const char* name;
        int arrivesMs; // -1: never
        unsigned limitMs;
        int expected;
        int elapsedMs;
    } kRows[] = {
        {"at once", 0, 1000, 1, 0},   {"at the limit", 1000, 1000, 1, 1000}, {"one ms late", 1001, 1000, 0, 1001},
        {"never", -1, 2000, 0, 2001}, {"limit 0, waiting", 0, 0, 1, 0},      {"limit 0, one ms late", 1, 0, 0, 1},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        CRowDevice line;
        if (row.arrivesMs >= 0) line.device.Pending(">", row.arrivesMs);
        EXPECT_EQ(m_learner.WaitForChar('>', row.limitMs), row.expected);
        EXPECT_EQ(line.ElapsedMs(), row.elapsedMs);
    }
}

TEST_F(WaitForCharTest, AnAbortEndsTheWaitAfterOnePollUnlessThatPollMatches)
{
    static constexpr struct {
        const char* name;
        const char* bytes;
        int expected;
        int nextPoll;
    } kRows[] = {
        {"the wanted byte first", ">x", 1, 'x'},
        {"another byte first", "x>", 0, '>'},
        {"nothing waiting", "", 0, -2},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        CRowDevice line;
        line.device.Pending(row.bytes);
        CTaskClaim task;
        ASSERT_TRUE(task.TryClaim());
        CIrLearner::AbortLearnTask();
        EXPECT_EQ(m_learner.WaitForChar('>', 2000), row.expected);
        EXPECT_EQ(line.device.ReadCount(), 1);
        EXPECT_EQ(line.NextPoll(), row.nextPoll);
        CIrLearner::s_bAbortRequested.store(0);
    }
}

TEST_F(WaitForCharTest, PortFaultsDoNotEndTheWait)
{
    CRowDevice line;
    line.device.SetIdleFault(true);
    line.device.Pending(">", 500);
    EXPECT_EQ(m_learner.WaitForChar('>', 2000), 1);
    EXPECT_EQ(line.ElapsedMs(), 500);
}

TEST_F(WaitForCharTest, AWaitThatCrossesMidnightRunsItsFullTime)
{
    static constexpr struct {
        const char* name;
        int arrivesMs;
        int expected;
        int elapsedMs;
    } kRows[] = {
        {"reply after midnight", 100, 1, 100},
        {"no reply", -1, 0, 2001},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        CRowDevice line;
        line.clock.SetTimeOfDay(23, 59, 59, 990);
        line.nStartUs = line.clock.NowUs();
        if (row.arrivesMs >= 0) line.device.Pending(">", row.arrivesMs);
        EXPECT_EQ(m_learner.WaitForChar('>', 2000), row.expected);
        EXPECT_EQ(line.ElapsedMs(), row.elapsedMs);
    }
}

TEST_F(WaitForCharTest, AClockSetBackStillEndsTheWait)
{
    CLambdaLine line([this] {
        m_clock.IdleMs(1);
        if (m_clock.NowUs() % 1'000'000 == 500'000) m_clock.AdvanceMs(-3'600'000); // NTP steps back an hour
        return VPT_NOTHING;
    });
    m_clock.SetTimeOfDay(12, 0, 0, 0);
    EXPECT_EQ(m_learner.WaitForChar('>', 2000), 0);
    EXPECT_LT(line.m_nReads, 1000);
}

using DrainInputTest = LearnerTest;

TEST_F(DrainInputTest, StopsAtTheFirstEmptyPollAndLeavesLaterBytes)
{
    CRowDevice line;
    line.device.Pending("abc");
    line.device.Pending("d", 5);
    m_learner.DrainInput();
    EXPECT_EQ(line.device.ReadCount(), 4);
    EXPECT_EQ(line.ElapsedMs(), 1);
    line.clock.AdvanceMs(4);
    EXPECT_EQ(line.NextPoll(), 'd');
}

// Neither the drain nor the wait keeps the host alive or looks at an abort
// (the drain at all, the wait only after a poll).
TEST_F(DrainInputTest, NeitherDrainNorWaitCallsTheHost)
{
    CRowDevice line;
    line.device.Pending("abc>");
    int calls = 0;
    SetLengthyOpHandler([&](HWND) { ++calls; });
    m_learner.DrainInput();
    line.device.Pending("xy>", 30);
    EXPECT_EQ(m_learner.WaitForChar('>', 100), 1);
    EXPECT_EQ(calls, 0);

    line.device.Pending("stale");
    RequestAbort();
    m_learner.DrainInput();
    EXPECT_EQ(line.NextPoll(), -2);
}

TEST_F(DrainInputTest, StopsAtAPortFault)
{
    CRowDevice line;
    line.device.Pending("abc");
    line.device.SetFaultAtUs(line.clock.NowUs());
    m_learner.DrainInput();
    EXPECT_EQ(line.device.ReadCount(), 1);
}

// A device that sends one byte every millisecond for sendMs.
struct CChatter {
    CChatter(CVirtualClock& clock, int sendMs) : m_clock(clock), m_nStopUs(clock.NowUs() + sendMs * 1000LL) {}
    int operator()()
    {
        if (m_clock.NowUs() >= m_nStopUs) {
            m_clock.IdleMs(1);
            return VPT_NOTHING;
        }
        m_clock.AdvanceMs(1);
        return 'U';
    }
    CVirtualClock& m_clock;
    std::int64_t m_nStopUs;
};

TEST_F(DrainInputTest, ADeviceThatNeverStopsSendingIsLeftAfterOneSecond)
{
    static constexpr struct {
        const char* name;
        int sendMs;
        long reads;
    } kRows[] = {
        // Falls silent within the second: drained to the end, as ever.
        {"silent after 900 ms", 900, 901},
        {"silent after 1000 ms", 1000, 1001},
        // Does not stop (a minute is for ever to a drain): left after 1000 ms.
        {"never stops", 60'000, 1001},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        const std::int64_t start = m_clock.NowUs();
        CLambdaLine line(CChatter(m_clock, row.sendMs));
        m_learner.DrainInput();
        EXPECT_EQ(line.m_nReads, row.reads);
        EXPECT_LE(MsSince(m_clock, start), 1001);
    }
}

} // namespace
