// Opening the port and detecting the device: every outcome with the exact
// bytes the device received and the opens and closes it saw, the detection
// window, the close and the destructor, and the version text.
#include <string>
#include <vector>

#include "tests/learner/LearnerFixture.h"

namespace {

constexpr int kPort = 3;
constexpr int kUntouchedType = 7; // a type no detection writes, to show one was left alone

// A fresh clock and scripted device, the port not yet open.
struct CDetectLine {
    std::int64_t ElapsedMs() { return MsSince(clock, nStartUs); }
    CVirtualClock clock;
    CScopedClock scopedClock{&clock};
    CScriptedDevice device{clock};
    std::int64_t nStartUs = clock.NowUs();
};

using PortDetectionTest = LearnerTest;

TEST_F(PortDetectionTest, EveryOutcomeOfOpenPort)
{
    static const struct {
        const char* name;
        std::vector<int> opens; // successive open results; empty: every open succeeds
        bool ctsReady;
        const char* answer;     // to the first escape byte; null: silence
        const char* fastAnswer; // to the escape byte at 38400; null: silence
        int status;
        int hardwareType;
        std::string sent;
        std::vector<std::string> events;
        int baudAfter; // 0: the port is closed afterwards
        int sleptMs;
        // clang-format off
    } kRows[] = {
        {"first open fails", {VPT_ERR_NO_PORT}, true, ">", ">", 101, kUntouchedType, "",
         {"open 3@19200 failed"}, 0, 0},
        {"handshake not ready", {}, false, ">", ">", 102, kUntouchedType, "", {"open 3@19200"}, 19200, 0},
        {"answer A", {}, true, "A>", nullptr, 100, 1, "\x1B", {"open 3@19200"}, 19200, 0},
        {"answer >, switch confirmed", {}, true, ">", ">", 100, 2, "\x1B" "B1\r" "\x1B",
         {"open 3@19200", "close", "open 3@38400"}, 38400, 100},
        {"answer >, no prompt at 38400", {}, true, ">", nullptr, 101, 2, "\x1B" "B1\r" "\x1B",
         {"open 3@19200", "close", "open 3@38400"}, 38400, 100},
        // The escape byte goes to a port that did not open: nothing reaches the device.
        {"answer >, reopen at 38400 fails", {0, VPT_ERR_OPEN}, true, ">", ">", 101, 2, "\x1B" "B1\r",
         {"open 3@19200", "close", "open 3@38400 failed"}, 0, 100},
        // The reopen's own result, 0, is the status.
        {"no answer", {}, true, nullptr, nullptr, 0, 0, "\x1B" "\x1B\rB0\r",
         {"open 3@19200", "close", "open 3@38400", "close"}, 0, 100},
        {"no answer, reopen at 38400 fails", {0, VPT_ERR_BUSY}, true, nullptr, nullptr, VPT_ERR_BUSY, 0, "\x1B",
         {"open 3@19200", "close", "open 3@38400 failed", "close"}, 0, 100},
    };
    // clang-format on
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        CDetectLine line;
        if (!row.opens.empty()) line.device.SetOpenResults(row.opens);
        line.device.SetCts(row.ctsReady);
        if (row.answer) line.device.When("\x1B", row.answer);
        if (row.fastAnswer) line.device.When("\x1B", row.fastAnswer);
        m_learner.m_prefs.nHardwareType = kUntouchedType;

        EXPECT_EQ(m_learner.OpenPort(kPort), row.status);
        EXPECT_EQ(m_learner.m_nLastError, row.status);
        EXPECT_EQ(m_learner.m_prefs.nHardwareType, row.hardwareType);
        EXPECT_EQ(line.device.Sent(), row.sent);
        EXPECT_EQ(line.device.Events(), row.events);
        EXPECT_EQ(line.device.IsOpen(), row.baudAfter != 0);
        if (row.baudAfter) {
            EXPECT_EQ(line.device.OpenBaud(), row.baudAfter);
        }
        EXPECT_EQ(line.clock.SleptMs(), row.sleptMs);
        m_learner.m_prefs.nHardwareType = 0; // the row's device is gone: close nothing on it
    }
}

TEST_F(PortDetectionTest, TheAnswerWindowIsTwoSecondsFromTheEscapeByte)
{
    static constexpr struct {
        int answerMs;
        int hardwareType;
    } kRows[] = {{0, 1}, {2000, 1}, {2001, 1}, {2002, 0}}; // a pass that read the clock at 2000 still reads
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.answerMs);
        CDetectLine line;
        line.device.When("\x1B", "A>", row.answerMs);
        m_learner.OpenPort(kPort);
        EXPECT_EQ(m_learner.m_prefs.nHardwareType, row.hardwareType);
        m_learner.m_prefs.nHardwareType = 0;
    }
}

TEST_F(PortDetectionTest, NoiseBeforeTheAnswerIsSkipped)
{
    static const struct {
        const char* name;
        std::string answer;
        int hardwareType;
    } kRows[] = {
        {"noise then A", std::string("xyz\0\xFF\r\nA>", 9), 1},
        {"noise then >", "garbage>A", 2},
        {"> before A", ">A", 2},
        {"A before >", "\r\nA>", 1},
        {"noise only", "no prompt here", 0},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        CDetectLine line;
        line.device.When("\x1B", row.answer, 30);
        line.device.When("\x1B", ">");
        m_learner.OpenPort(kPort);
        EXPECT_EQ(m_learner.m_prefs.nHardwareType, row.hardwareType);
        m_learner.m_prefs.nHardwareType = 0;
    }
}

// Another learner's task has asked for an abort: the detection loop pays no
// heed to it, only the wait at the fast rate does, and gives up at once.
TEST_F(PortDetectionTest, AnAbortReachesOnlyTheWaitAfterTheSwitch)
{
    static constexpr struct {
        const char* name;
        const char* answer;
        int status;
        int hardwareType;
        const char* sent;
        // clang-format off
    } kRows[] = {
        {"type 1 still found", "A>", 100, 1, "\x1B"},
        {"type 2: no prompt seen at 38400", ">", 101, 2, "\x1B" "B1\r" "\x1B"},
    };
    // clang-format on
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        CDetectLine line;
        line.device.When("\x1B", row.answer, 30);
        line.device.When("\x1B", ">", 5);
        CTaskClaim otherTask;
        ASSERT_TRUE(otherTask.TryClaim());
        CIrLearner::AbortLearnTask();
        EXPECT_EQ(m_learner.OpenPort(kPort), row.status);
        EXPECT_EQ(m_learner.m_prefs.nHardwareType, row.hardwareType);
        EXPECT_EQ(line.device.Sent(), row.sent);
        EXPECT_TRUE(line.device.IsOpen());
        CIrLearner::s_bAbortRequested.store(0);
        m_learner.m_prefs.nHardwareType = 0;
    }
}

// Every open asks for the same line: 'N', 8 data bits.
TEST_F(PortDetectionTest, EveryOpenAsksForEightBitsWithoutParity)
{
    struct CLine : ISerialBackend {
        explicit CLine(CVirtualClock& idleClock) : clock(idleClock), pPrevious(SetSerialBackend(this)) {}
        ~CLine() override { SetSerialBackend(pPrevious); }
        int Open(int port, int baud, char parity, int dataBits) override
        {
            opens.push_back(std::to_string(port) + "@" + std::to_string(baud) + parity + std::to_string(dataBits));
            return 0;
        }
        void Close() override {}
        void Write(const char*, std::size_t) override {}
        int Read() override
        {
            clock.IdleMs(1);
            return VPT_NOTHING;
        }
        int CheckCts() override { return 1; }
        std::vector<std::string> opens;
        CVirtualClock& clock;
        ISerialBackend* pPrevious;
    } line(m_clock);
    EXPECT_EQ(m_learner.OpenPort(kPort), 0);
    EXPECT_EQ(line.opens, (std::vector<std::string>{"3@19200N8", "3@38400N8"}));
}

TEST_F(PortDetectionTest, NoDeviceTwiceGivesTheSameResult)
{
    CDetectLine line;
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        line.device.ClearSent();
        EXPECT_EQ(m_learner.OpenPort(kPort), 0);
        EXPECT_EQ(m_learner.m_prefs.nHardwareType, 0);
        EXPECT_FALSE(line.device.IsOpen());
        // clang-format off
        EXPECT_EQ(line.device.Sent(), "\x1B" "\x1B\rB0\r");
        // clang-format on
    }
    EXPECT_EQ(m_learner.GetErrorMessage(m_learner.m_nLastError), "<Unknown>");
}

// The device left at 38400 hears only garbage at 19200; the escape byte and
// "\rB0\r" sent at 38400 bring it back, and the next open finds it.
TEST_F(PortDetectionTest, ATypeTwoDeviceLeftAtTheFastRateIsBroughtBackForTheNextOpen)
{
    CDetectLine line;
    line.device.When("\x1B\rB0\r", "");
    line.device.When("\x1B", ">");
    line.device.When("\x1B", ">");
    EXPECT_EQ(m_learner.OpenPort(kPort), 0);
    EXPECT_EQ(line.device.Events(), (std::vector<std::string>{"open 3@19200", "close", "open 3@38400", "close"}));
    EXPECT_EQ(m_learner.OpenPort(kPort), 100);
    EXPECT_EQ(m_learner.m_prefs.nHardwareType, 2);
    EXPECT_EQ(line.device.OpenBaud(), 38400);
    m_learner.ClosePort();
}

TEST_F(PortDetectionTest, ClosePortReturnsATypeTwoDeviceToTheStartRateThenDrains)
{
    static constexpr struct {
        int hardwareType;
        const char* sent;
        int sleptMs;
    } kRows[] = {{2, "B0\r", 100}, {1, "", 0}, {0, "", 0}, {5, "", 0}};
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.hardwareType);
        CDetectLine line;
        ASSERT_EQ(vptOpenPort(kPort, 38400, 'N', 8, 2, 0, 1), 0);
        // The echo comes during the pause: drained only if the pause comes first.
        line.device.When("B0\r", "B0\r\n", 50);
        m_learner.m_prefs.nHardwareType = row.hardwareType;
        m_learner.m_nLastError = 4242;
        m_learner.ClosePort();
        EXPECT_EQ(line.device.Sent(), row.sent);
        EXPECT_EQ(line.clock.SleptMs(), row.sleptMs);
        EXPECT_FALSE(line.device.IsOpen());
        EXPECT_EQ(line.device.Events().back(), "close");
        if (row.hardwareType == 2) {
            EXPECT_EQ(line.device.ReadCount(), 5); // "B0\r\n", then nothing
        }
        EXPECT_EQ(m_learner.m_nLastError, 4242);
        EXPECT_EQ(m_learner.m_prefs.nHardwareType, row.hardwareType);
        m_learner.m_prefs.nHardwareType = 0;
    }
}

TEST_F(PortDetectionTest, HandshakeNotReadyLeavesThePortOpenForClosePort)
{
    CDetectLine line;
    line.device.SetCts(false);
    EXPECT_EQ(m_learner.OpenPort(kPort), 102);
    EXPECT_TRUE(line.device.IsOpen());
    m_learner.ClosePort();
    EXPECT_FALSE(line.device.IsOpen());
}

TEST_F(PortDetectionTest, IsDeviceReadyOnlyForExactlyOne)
{
    static constexpr struct {
        int cts;
        int ready;
    } kRows[] = {{1, 1}, {0, 0}, {2, 0}, {-1, 0}};
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.cts);
        CDetectLine line;
        line.device.SetCtsSequence({row.cts});
        EXPECT_EQ(m_learner.IsDeviceReady(), row.ready);
    }
}

TEST_F(PortDetectionTest, TheDestructorClosesThePortAndSendsOnlyForATypeTwoDevice)
{
    static constexpr struct {
        int hardwareType;
        const char* sent;
        int sleptMs;
    } kRows[] = {{0, "", 0}, {1, "", 0}, {2, "B0\r", 100}};
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.hardwareType);
        CDetectLine line;
        ASSERT_EQ(vptOpenPort(kPort, 38400, 'N', 8, 2, 0, 1), 0);
        line.device.When("B0\r", "\r\n>", 20);
        auto* learner = new CIrLearner;
        learner->m_prefs.nHardwareType = row.hardwareType;
        delete learner;
        EXPECT_EQ(line.device.Sent(), row.sent);
        EXPECT_EQ(line.clock.SleptMs(), row.sleptMs);
        EXPECT_EQ(line.device.Events(), (std::vector<std::string>{"open 3@38400", "close"}));
    }
}

// A debugger window the learner owns, counting its destruction.
class CCountedWnd : public CWnd {
public:
    explicit CCountedWnd(int& deleted) : m_nDeleted(deleted) {}
    ~CCountedWnd() override { ++m_nDeleted; }
    int& m_nDeleted;
};

TEST_F(PortDetectionTest, TheDestructorDeletesTheDebuggerWindow)
{
    int deleted = 0;
    auto* learner = new CIrLearner;
    learner->m_pDebugWnd = new CCountedWnd(deleted);
    delete learner;
    EXPECT_EQ(deleted, 1);
}

using HardwareVersionTest = LearnerTest;

TEST_F(HardwareVersionTest, FixedTextsWithoutDeviceTraffic)
{
    static const struct {
        int hardwareType;
        const char* text;
    } kRows[] = {{1, "DAVOK"},
                 {0, "NONE"},
                 {5, "GetHardwareVersion Error."},
                 {-1, "GetHardwareVersion Error."},
                 {3, "GetHardwareVersion Error."}};
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.hardwareType);
        CRowDevice line;
        CStringArray lines;
        lines.Add("left over");
        m_learner.m_nLastError = 4242;
        m_learner.GetHardwareVersion(&lines, row.hardwareType);
        ASSERT_EQ(lines.GetSize(), 1);
        EXPECT_EQ(lines[0], row.text);
        EXPECT_EQ(m_learner.m_nLastError, 100);
        EXPECT_EQ(line.device.Sent(), "");
        EXPECT_EQ(line.device.ReadCount(), 0);
    }
}

TEST_F(HardwareVersionTest, TypeTwoReadsUpToThreeLines)
{
    static const struct {
        const char* name;
        std::string reply; // after "V\r"
        std::vector<std::string> lines;
        int minElapsedMs; // the line reading waits its 2000 ms when fewer than three came
    } kRows[] = {
        {"CR LF lines",
         "V\r\nFirmware 2.10\r\nSerial 00417\r\nBuilt 2003-05-14\r\n>",
         {"Firmware 2.10", "Serial 00417", "Built 2003-05-14"},
         0},
        {"two CRs make an empty line", "V\r\nOne\r\rThree\r\n>", {"One", "", "Three"}, 0},
        {"a fourth line is not read", "V\r\nA\rB\rC\rD\r>", {"A", "B", "C"}, 0},
        {"only two lines", "V\r\nOne\r\nTwo\r\n>", {"One", "Two"}, 2000},
        {"an unended line is dropped", "V\r\nOne\r\nTw", {"One"}, 2000},
        {"bytes kept whole", "V\r\n\x01\x7F\xFE\r\r\r", {"\x01\x7F\xFE", "", ""}, 0},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        CRowDevice line;
        line.device.Pending("stale bytes");
        line.device.When("\x1B", ">");
        line.device.When("V\r", row.reply, 5);
        CStringArray lines;
        lines.Add("left over");
        m_learner.GetHardwareVersion(&lines, 2);
        std::vector<std::string> got;
        for (int i = 0; i < lines.GetSize(); ++i) got.push_back(lines[i].Str());
        EXPECT_EQ(got, row.lines);
        EXPECT_EQ(m_learner.m_nLastError, 100);
        // clang-format off
        EXPECT_EQ(line.device.Sent(), "\x1B" "V\r");
        // clang-format on
        EXPECT_GE(line.ElapsedMs(), row.minElapsedMs);
        EXPECT_LE(line.ElapsedMs(), 2010);
        EXPECT_EQ(line.NextPoll(), -2);
    }
}

// The line reading reads the clock before each poll: a third line ended on
// the pass that starts past its 2000 ms still counts, a millisecond later not.
TEST_F(HardwareVersionTest, TheLineReadingTakesALineEndedOnThePassThatStartsPastItsLimit)
{
    constexpr int kReplyMs = 5; // the line reading starts when the echo is in
    static constexpr struct {
        int endAfterMs; // of the line reading
        int lines;
    } kRows[] = {{2001, 3}, {2002, 2}};
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.endAfterMs);
        CRowDevice line;
        line.device.When("\x1B", ">");
        line.device.When("V\r", "V\r\nOne\rTwo\rThree", kReplyMs);
        line.device.When("", "\r", kReplyMs + row.endAfterMs);
        CStringArray lines;
        m_learner.GetHardwareVersion(&lines, 2);
        EXPECT_EQ(lines.GetSize(), row.lines);
        EXPECT_EQ(m_learner.m_nLastError, 100);
    }
}

TEST_F(HardwareVersionTest, NoPromptIsACommunicationsErrorWithNoLines)
{
    CRowDevice line;
    CStringArray lines;
    lines.Add("left over");
    m_learner.GetHardwareVersion(&lines, 2);
    EXPECT_EQ(lines.GetSize(), 0);
    EXPECT_EQ(m_learner.m_nLastError, 102);
    EXPECT_EQ(line.device.Sent(), "\x1B");
    EXPECT_EQ(line.ElapsedMs(), 1 + 2001); // the drain's empty poll, then the wait
    EXPECT_EQ(m_learner.GetErrorMessage(m_learner.m_nLastError), "Communications error");
}

// An abort asked for by another task makes the first wait fail (102, no
// lines) and cuts the second short, so the reading starts at the echo.
TEST_F(HardwareVersionTest, AnAbortEndsTheFirstWaitAndCutsTheSecondShort)
{
    static const struct {
        const char* name;
        int promptMs;
        int status;
        std::vector<std::string> lines;
    } kRows[] = {
        {"prompt not there at once", 5, 102, {}},
        {"prompt there at once", 0, 100, {"V", "One", "Two"}},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        CRowDevice line;
        line.device.When("\x1B", ">", row.promptMs);
        line.device.When("V\r", "V\r\nOne\r\nTwo\r\nThree\r\n>", 5);
        CTaskClaim otherTask;
        ASSERT_TRUE(otherTask.TryClaim());
        CIrLearner::AbortLearnTask();
        CStringArray lines;
        m_learner.GetHardwareVersion(&lines, 2);
        std::vector<std::string> got;
        for (int i = 0; i < lines.GetSize(); ++i) got.push_back(lines[i].Str());
        EXPECT_EQ(m_learner.m_nLastError, row.status);
        EXPECT_EQ(got, row.lines);
        CIrLearner::s_bAbortRequested.store(0);
    }
}

// Faults reported between the bytes of the lines are no bytes: the lines
// hold no junk, and the reading ends on time.
TEST_F(HardwareVersionTest, PortFaultsAddNothingToTheLines)
{
    CRowDevice line;
    line.device.When("\x1B", ">");
    line.device.When("V\r", "V\r\nOne\r\nTw");
    line.device.When("", "o\r", 500);
    line.device.SetIdleFault(true);
    CStringArray lines;
    m_learner.GetHardwareVersion(&lines, 2);
    ASSERT_EQ(lines.GetSize(), 2);
    EXPECT_EQ(lines[0], "One");
    EXPECT_EQ(lines[1], "Two");
    EXPECT_EQ(m_learner.m_nLastError, 100);
    EXPECT_LE(line.ElapsedMs(), 2010);
}

} // namespace
