// Learned-code transmission on the scripted device: the checks in order, the
// exact bytes the device receives, the reply waits, the two stop passes.
#include <string>
#include <utility>
#include <vector>

#include "tests/transmit/TransmitFixture.h"
#include "transmit/LearnedCodeFrame.h"

namespace {

const std::string kEsc = "\x1B";
// As a reply delay it leaves that reply out of the script; as readyTimes it stands for a handshake
// that stays ready for the whole row.
constexpr int kNever = -1;

using LearnedCodeTest = TransmitTest;

// The rows pin down this order: carrier, validity of the object, handshake, ESC and its prompt,
// empty index sequence, handshake, S and its carriage return, handshake, frame. The handshake is
// thus tested before each of the three sends, so readyTimes 1 stops after ESC and 2 stops after S.
// An empty index sequence is noticed only once the prompt has come, which is why the same code
// gives IRL_ERR_NO_DATA with a device and IRL_ERR_COMM without one.
TEST_F(LearnedCodeTest, StartChecksInOrderAndSendsTheFrame)
{
    const std::string sentFrame = kEsc + "S\r" + kWorkedExampleFrame;
    struct Row {
        const char* name;
        void (*fill)(CIrSubFnObj&);
        int readyTimes;
        int promptAfterMs;
        int carriageReturnAfterMs;
        int status;
        // What the device got, on failure too: it shows how far the exchange went before it
        // stopped.
        std::string sent;
    };
    // clang-format off
    const Row rows[] = {
        {"frame sent", FillWorkedExample, kNever, 0, 0, IRL_SUCCESS, sentFrame},
        {"replies just within 2000 ms", FillWorkedExample, kNever, 1990, 1990, IRL_SUCCESS, sentFrame},
        {"carrier 42 is refused", [](CIrSubFnObj& s) { FillWorkedExample(s); s.m_nCarrierCode = 42; }, kNever, 0, 0,
         IRL_ERR_CARRIER, ""},
        {"carrier 43 passes", [](CIrSubFnObj& s) { FillWorkedExample(s); s.m_nCarrierCode = 43; }, kNever, 0, 0,
         IRL_SUCCESS, kEsc + "S\r" + "1310FF00FF0F002B010203001600400156210100"},
        {"index beyond the table", [](CIrSubFnObj& s) { FillSubFn(s, 105, 1, 2, {22, 64, 342}, {2, 3}); }, kNever,
         0, 0, IRL_ERR_INVALID, ""},
        {"timing value over 65535", [](CIrSubFnObj& s) { FillSubFn(s, 105, 1, 0, {22, 65536}, {1, 0}); }, kNever, 0,
         0, IRL_ERR_INVALID, ""},
        {"no timing table", [](CIrSubFnObj& s) { FillSubFn(s, 105, 1, 0, {}, {}); }, kNever, 0, 0, IRL_ERR_INVALID,
         ""},
        {"handshake not ready", FillWorkedExample, 0, 0, 0, IRL_ERR_COMM, ""},
        {"no prompt", FillWorkedExample, kNever, kNever, 0, IRL_ERR_COMM, kEsc},
        {"prompt too late", FillWorkedExample, kNever, 2100, 0, IRL_ERR_COMM, kEsc},
        {"empty index sequence", [](CIrSubFnObj& s) { FillSubFn(s, 105, 1, 2, {22, 64, 342}, {}); }, kNever, 0, 0,
         IRL_ERR_NO_DATA, kEsc},
        {"empty index sequence and no device",
         [](CIrSubFnObj& s) { FillSubFn(s, 105, 1, 2, {22, 64, 342}, {}); }, kNever, kNever, kNever, IRL_ERR_COMM,
         kEsc},
        {"not ready before S", FillWorkedExample, 1, 0, 0, IRL_ERR_COMM, kEsc},
        {"no carriage return after S", FillWorkedExample, kNever, 0, kNever, IRL_ERR_COMM, kEsc + "S\r"},
        {"carriage return too late", FillWorkedExample, kNever, 0, 2100, IRL_ERR_COMM, kEsc + "S\r"},
        {"not ready before the frame", FillWorkedExample, 2, 0, 0, IRL_ERR_COMM, kEsc + "S\r"},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CRowLine line(row.readyTimes);
        CScriptedDevice& device = line.device;
        // Leaving the rule out makes the device silent; a delay past the 2000 ms wait, such as
        // 2100, has the same outcome.
        if (row.promptAfterMs != kNever) device.When(kEsc, ">", row.promptAfterMs);
        if (row.carriageReturnAfterMs != kNever) device.When("S\r", "S\r\n", row.carriageReturnAfterMs);
        CIrSubFnObj subFn;
        row.fill(subFn);

        const int result = m_learner.DAVOK_StartTestContinuous(&subFn, 0);
        EXPECT_EQ(m_learner.m_nLastError, row.status);
        EXPECT_EQ(result, row.status == IRL_SUCCESS ? 1 : 0);
        EXPECT_EQ(device.Sent(), row.sent);
        // The 30 ms pause follows only a frame that was sent. Waiting for replies is not counted
        // as sleep: the row with two waits of 1990 ms still gives 30.
        EXPECT_EQ(line.clock.SleptMs(), row.status == IRL_SUCCESS ? 30 : 0);
    }
}

TEST_F(LearnedCodeTest, LargestFrameGoesOutAndOneByteMoreIsRefused)
{
    m_device.When(kEsc, ">").When("S\r", "S\r\n");
    CIrSubFnObj subFn;
    FillLarge(subFn, 15, 430); // 255 bytes after L1
    ASSERT_EQ(m_learner.DAVOK_StartTestContinuous(&subFn, 0), 1);
    const std::string sent = TakeSent();
    // ESC, S and the carriage return are three characters; the next 12 are the digits from L1 to
    // L2.
    EXPECT_EQ(sent.substr(0, 3 + 12), kEsc + "S\r" + "FF10FF00FFFB");
    EXPECT_EQ(sent.size(), 3u + 2 * 256);

    // 256 bytes after L1 would need three digits for L1.
    FillLarge(subFn, 15, 432);
    // With 432 indices the length is 10 + 30 + 216 = 256. The refusal comes before ESC, so it does
    // not matter that the first send has used up the scripted replies.
    EXPECT_EQ(m_learner.DAVOK_StartTestContinuous(&subFn, 0), 0);
    EXPECT_EQ(m_learner.m_nLastError, IRL_ERR_INVALID);
    EXPECT_EQ(TakeSent(), "");
}

TEST_F(LearnedCodeTest, FrameByteAndNullSubFunction)
{
    m_device.When(kEsc, ">").When("S\r", "S\r\n");
    CIrSubFnObj subFn;
    FillWorkedExample(subFn);
    // 0x7E lands right after L2 (0F), the place that holds 00 when the argument is 0.
    ASSERT_EQ(m_learner.DAVOK_StartTestContinuous(&subFn, 0x7E), 1);
    EXPECT_EQ(TakeSent(), kEsc + "S\r" + "1310FF00FF0F7E69010203001600400156210100");

    EXPECT_EQ(m_learner.DAVOK_StartTestContinuous(nullptr, 0), 0);
    EXPECT_EQ(m_learner.m_nLastError, IRL_ERR_INVALID);
    EXPECT_EQ(TakeSent(), "");
}

using Script = std::vector<std::pair<std::string, std::string>>;

// One stop pass as the device answers it.
Script StopPass() { return {{kEsc, ">"}, {"S\r", "S\r\n"}, {kLearnedCodeStopFrame, "\n"}, {kEsc, ">"}}; }

// count must not exceed the script's size, as nothing checks it. Of two joined passes with four
// rules each, 6 keeps the first pass plus the prompt and the S reply of the second.
Script FirstOf(const Script& script, size_t count) { return Script(script.begin(), script.begin() + count); }

TEST_F(LearnedCodeTest, StopRunsTwoPassesWithTheEmptyFrame)
{
    // A rule is used up by its reply, so the second pass needs its own four.
    for (const auto& [trigger, reply] : StopPass()) m_device.When(trigger, reply);
    for (const auto& [trigger, reply] : StopPass()) m_device.When(trigger, reply);
    EXPECT_EQ(m_learner.DAVOK_StopTestContinuous(), 1);
    EXPECT_EQ(m_learner.m_nLastError, IRL_SUCCESS);
    // "0100" goes out without a carriage return.
    const std::string pass = kEsc + "S\r" + "0100" + kEsc;
    EXPECT_EQ(TakeSent(), pass + pass);
    // 100 ms after each pass that got its closing prompt.
    EXPECT_EQ(TakeSleptMs(), 200);
}

// The handshake is tested once a pass, before its first ESC, unlike the start, which tests before
// each send: with readyTimes 1 the whole first pass still goes out. In the row with the early
// prompt, the '>' arrives along with the reply to the stop frame, and the closing ESC still fails,
// because input that came before it is thrown away and cannot pass for its answer. The 100 ms in
// the last two rows are the pause after a complete first pass.
TEST_F(LearnedCodeTest, StopFailsAtTheFirstMissingReply)
{
    const std::string pass = kEsc + "S\r" + "0100" + kEsc;
    Script both = StopPass();
    for (const auto& rule : StopPass()) both.push_back(rule);
    struct Row {
        const char* name;
        Script script;
        int readyTimes;
        std::string sent;
        int sleptMs;
    };
    const Row rows[] = {
        {"not ready", both, 0, "", 0},
        {"no prompt", {}, kNever, kEsc, 0},
        {"no line feed after S", FirstOf(both, 1), kNever, kEsc + "S\r", 0},
        {"no line feed after the stop frame", FirstOf(both, 2), kNever, kEsc + "S\r0100", 0},
        {"no prompt after the stop frame", FirstOf(both, 3), kNever, pass, 0},
        {"a prompt that came early is drained",
         {{kEsc, ">"}, {"S\r", "S\r\n"}, {kLearnedCodeStopFrame, "\n>"}},
         kNever,
         pass,
         0},
        {"second pass not ready", both, 1, pass, 100},
        {"second pass: no line feed after the stop frame", FirstOf(both, 6), kNever, pass + kEsc + "S\r0100", 100},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CRowLine line(row.readyTimes);
        CScriptedDevice& device = line.device;
        for (const auto& [trigger, reply] : row.script) device.When(trigger, reply);

        EXPECT_EQ(m_learner.DAVOK_StopTestContinuous(), 0);
        EXPECT_EQ(m_learner.m_nLastError, IRL_ERR_COMM);
        EXPECT_EQ(device.Sent(), row.sent);
        EXPECT_EQ(line.clock.SleptMs(), row.sleptMs);
    }
}

// Each wait wants one character: a carriage return after the start's "S",
// a line feed after the stop's; any other reply is no reply.
TEST_F(LearnedCodeTest, EachReplyWaitWantsItsOwnCharacter)
{
    const std::string pass = kEsc + "S\r" + "0100" + kEsc;
    // The usual reply "S\r\n" holds both characters and cannot tell the two waits apart, so most
    // of these scripts send one without the other.
    struct Row {
        const char* name;
        // Picks the operation: true for the start, false for the stop, which takes no
        // sub-function.
        bool start;
        Script script;
        int status;
        std::string sent;
    };
    // clang-format off
    const Row rows[] = {
        {"start: a carriage return alone", true, {{kEsc, ">"}, {"S\r", "\r"}}, IRL_SUCCESS,
         kEsc + "S\r" + kWorkedExampleFrame},
        {"start: a line feed alone", true, {{kEsc, ">"}, {"S\r", "\n"}}, IRL_ERR_COMM, kEsc + "S\r"},
        {"start: no prompt but other text", true, {{kEsc, "A\r\n"}}, IRL_ERR_COMM, kEsc},
        {"stop: line feeds alone", false,
         {{kEsc, ">"}, {"S\r", "\n"}, {"0100", "\n"}, {kEsc, ">"}, {kEsc, ">"}, {"S\r", "\n"}, {"0100", "\n"},
          {kEsc, ">"}},
         IRL_SUCCESS, pass + pass},
        {"stop: a carriage return after S", false, {{kEsc, ">"}, {"S\r", "S\r"}}, IRL_ERR_COMM, kEsc + "S\r"},
        {"stop: a carriage return after the stop frame", false, {{kEsc, ">"}, {"S\r", "\n"}, {"0100", "0100\r"}},
         IRL_ERR_COMM, kEsc + "S\r0100"},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CRowLine line(kNever);
        for (const auto& [trigger, reply] : row.script) line.device.When(trigger, reply);
        CIrSubFnObj subFn;
        FillWorkedExample(subFn);

        const int result =
            row.start ? m_learner.DAVOK_StartTestContinuous(&subFn, 0) : m_learner.DAVOK_StopTestContinuous();
        EXPECT_EQ(m_learner.m_nLastError, row.status);
        EXPECT_EQ(result, row.status == IRL_SUCCESS ? 1 : 0);
        EXPECT_EQ(line.device.Sent(), row.sent);
    }
}

// The refusals come in a fixed order: a code that fails several checks gets
// the status of the first.
TEST_F(LearnedCodeTest, StartRefusesWithTheFirstFailedCheck)
{
    // Each row has two faults and expects the status of the earlier check. Carrier comes before
    // validity and both come before the handshake, but the empty index sequence is looked at after
    // it, so the last row gives IRL_ERR_COMM and not IRL_ERR_NO_DATA.
    struct Row {
        const char* name;
        void (*fill)(CIrSubFnObj&);
        int readyTimes;
        int status;
        std::string sent;
    };
    // clang-format off
    const Row rows[] = {
        {"carrier 42 and an index beyond the table",
         [](CIrSubFnObj& s) { FillSubFn(s, 42, 1, 2, {22, 64, 342}, {2, 3}); }, 0, IRL_ERR_CARRIER, ""},
        {"an index beyond the table and no handshake",
         [](CIrSubFnObj& s) { FillSubFn(s, 105, 1, 2, {22, 64, 342}, {2, 3}); }, 0, IRL_ERR_INVALID, ""},
        {"carrier 42 and no handshake",
         [](CIrSubFnObj& s) { FillSubFn(s, 42, 1, 2, {22, 64, 342}, {2, 1}); }, 0, IRL_ERR_CARRIER, ""},
        {"an empty index sequence and no handshake",
         [](CIrSubFnObj& s) { FillSubFn(s, 105, 1, 2, {22, 64, 342}, {}); }, 0, IRL_ERR_COMM, ""},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CRowLine line(row.readyTimes);
        // This device would answer a start in full, so an empty sent text is due to the refusal
        // and not to missing replies.
        line.device.When(kEsc, ">").When("S\r", "S\r\n");
        CIrSubFnObj subFn;
        row.fill(subFn);
        EXPECT_EQ(m_learner.DAVOK_StartTestContinuous(&subFn, 0), 0);
        EXPECT_EQ(m_learner.m_nLastError, row.status);
        EXPECT_EQ(line.device.Sent(), row.sent);
    }
}

// An abort request ends a pending reply wait with 102; a reply already there
// is still taken.
TEST_F(LearnedCodeTest, AbortRequestEndsAPendingWait)
{
    // The flag is static and outlives the test, so the destructor clears it at the end of each
    // block; left set, it would cut short the waits of later tests.
    struct CAbortRequested {
        CAbortRequested() { CIrLearner::s_bAbortRequested.store(1); }
        ~CAbortRequested() { CIrLearner::s_bAbortRequested.store(0); }
    };
    {
        CRowLine line(kNever);
        line.device.When(kEsc, ">", 500);
        CIrSubFnObj subFn;
        FillWorkedExample(subFn);
        CAbortRequested abort;
        const std::int64_t startUs = line.clock.NowUs();
        EXPECT_EQ(m_learner.DAVOK_StartTestContinuous(&subFn, 0), 0);
        EXPECT_EQ(m_learner.m_nLastError, IRL_ERR_COMM);
        EXPECT_EQ(line.device.Sent(), kEsc);
        // The prompt is due after 500 ms of virtual time. Ending sooner shows that the flag ended
        // the wait, not the prompt or the 2000 ms limit.
        EXPECT_LT(line.clock.NowUs() - startUs, 500'000);
    }
    {
        CRowLine line(kNever);
        // One character a reply, there at once: the first pass completes.
        line.device.When(kEsc, ">").When("S\r", "\n").When("0100", "\n").When(kEsc, ">").When(kEsc, ">", 500);
        CAbortRequested abort;
        EXPECT_EQ(m_learner.DAVOK_StopTestContinuous(), 0);
        EXPECT_EQ(m_learner.m_nLastError, IRL_ERR_COMM);
        // The first pass is complete and the second gets as far as its ESC, whose prompt is 500 ms
        // away, so the stop fails although one pass got through.
        EXPECT_EQ(line.device.Sent(), kEsc + "S\r" + "0100" + kEsc + kEsc);
    }
}

} // namespace
