// Stored-code test transmission: full codes, the repeat rule, the raw data by
// multi-code number, the handshake before every byte, the pauses.
#include <string>
#include <vector>

#include "fnmodel/IrFnObj.h"
#include "tests/transmit/TransmitFixture.h"

namespace {

std::string Repeated(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// "Power" (function 0): the worked-example sub-function through the
// library's encoding, 20 bytes with the length byte.
constexpr char kPowerCode[] = "C11410FF00FF0F0069010203001600400156210100\r";
// Each byte after C1 is followed by 10 ms and the whole code by 50 ms, so 250 in all; C1 itself
// has no pause. The length byte 0x14 = 20 counts itself, unlike L1 of the learned-code frame,
// which is 19 for the same data.
constexpr int kPowerSleptMs = 20 * 10 + 50;
// "Mute" (function 7): fixed raw bytes 12 34.
constexpr char kMuteCode[] = "C1031234\r";
// Length byte 03 and two data bytes make 80 ms.
constexpr int kMuteSleptMs = 3 * 10 + 50;
// A status no operation sets, to show that one leaves the status alone.
constexpr int kUntouched = 4242;

class StoredCodeTest : public TransmitTest {
protected:
    // Hangs the new function and its sub-functions in lists reached from m_mgr. The order of
    // subFns is what a multi-code number counts, from 1, and a null entry is added as it stands,
    // so it keeps its place in the count.
    CIrFnObj* AddFunction(const char* name, int fnNum, std::vector<CIrSubFnObj*> subFns)
    {
        auto* fn = new CIrFnObj;
        const CString fnName(name);
        fn->SetFnName(&fnName);
        fn->SetFnNum(fnNum);
        for (CIrSubFnObj* subFn : subFns) fn->GetSubFnObjList()->AddTail(subFn);
        m_mgr.GetFnList()->AddTail(fn);
        return fn;
    }
    CIrFnObj* AddPower()
    {
        auto* subFn = new CIrSubFnObj;
        FillWorkedExample(*subFn);
        return AddFunction("Power", 0, {subFn});
    }

    CIrMgr m_mgr;
    CObList m_hostList;
};

// The steps share one learner and its memory of the last function and number, so their order
// matters. C2 goes out only if the function is the last one, the number is 0 and the last number
// was 0 too: after the sends with number 1, the step back to 0 is sent in full. Manager and list
// play no part in that choice.
TEST_F(StoredCodeTest, SessionSendsFullCodesAndRepeatsOnlyTheSameFunctionAtNumberZero)
{
    CIrFnObj* power = AddPower();
    CIrFnObj* mute = AddFunction("Mute", 7, {new CFixedRawSubFn("\x12\x34")});
    CIrMgr otherMgr; // knows no function: a full send through it would carry no code
    CObList otherList;

    enum Action { kStart, kStop };
    struct Step {
        const char* name;
        Action action;
        CIrFnObj* fn;
        int multiCode;
        bool otherMgrAndList;
        std::string sent;
        int sleptMs;
    };
    const Step steps[] = {
        {"first send of a function", kStart, power, 0, false, kPowerCode, kPowerSleptMs},
        {"the same call again repeats", kStart, power, 0, false, "C2\r", 30},
        {"stop", kStop, nullptr, 0, false, "C0\r", 30},
        {"stop keeps the last function", kStart, power, 0, false, "C2\r", 30},
        {"another function", kStart, mute, 0, false, kMuteCode, kMuteSleptMs},
        {"the first function again", kStart, power, 0, false, kPowerCode, kPowerSleptMs},
        {"multi-code 1 is sent in full", kStart, power, 1, false, kPowerCode, kPowerSleptMs},
        {"multi-code 1 never repeats", kStart, power, 1, false, kPowerCode, kPowerSleptMs},
        {"back to number 0", kStart, power, 0, false, kPowerCode, kPowerSleptMs},
        {"another manager and list still repeat", kStart, power, 0, true, "C2\r", 30},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const int result =
            step.action == kStop
                ? m_learner.StopTestContinuous()
                : m_learner.StartTestContinuous(step.otherMgrAndList ? &otherMgr : &m_mgr, step.fn, step.multiCode,
                                                step.otherMgrAndList ? &otherList : &m_hostList);
        EXPECT_EQ(result, 1);
        EXPECT_EQ(m_learner.m_nLastError, IRL_SUCCESS);
        // Taking the record also empties it, so each step sees just its own bytes and pauses.
        EXPECT_EQ(TakeSent(), step.sent);
        EXPECT_EQ(TakeSleptMs(), step.sleptMs);
    }
}

// A number n above 0 takes the nth sub-function: 2 picks 00 26 9F, sent behind length byte 04.
// Where no such entry exists the call still succeeds, and C1 and the carriage return go out with
// nothing between them.
TEST_F(StoredCodeTest, RawDataByMultiCodeNumber)
{
    struct Row {
        const char* name;
        std::vector<const char*> entries; // raw bytes of each sub-function; null: a null entry
        // Given apart from the bytes because a C string ends at its first zero byte.
        std::vector<int> lengths;
        int multiCode;
        std::string hex;
    };
    const Row rows[] = {
        {"second entry behind its length byte", {"\x55", "\x00\x26\x9F"}, {1, 3}, 2, "0400269F"},
        {"zero bytes are sent in full", {"\x00\x00"}, {2}, 1, "030000"},
        {"number 0 takes the manager's data", {"\x00\x26\x9F"}, {3}, 0, "0400269F"},
        {"negative number sends no code", {"\x55"}, {1}, -1, ""},
        {"null entry sends no code", {nullptr, "\x55"}, {0, 1}, 1, ""},
        {"number beyond the list sends no code", {"\x55"}, {1}, 2, ""},
    };
    // Functions of earlier rows stay in m_mgr, so each row gets a number of its own.
    int fnNum = 40;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<CIrSubFnObj*> subFns;
        for (size_t i = 0; i < row.entries.size(); ++i)
            subFns.push_back(row.entries[i] ? new CFixedRawSubFn(std::string(row.entries[i], row.lengths[i]))
                                            : nullptr);
        CIrFnObj* fn = AddFunction(row.name, ++fnNum, subFns);
        m_learner.InitializeTestSession();

        EXPECT_EQ(m_learner.StartTestContinuous(&m_mgr, fn, row.multiCode, &m_hostList), 1);
        EXPECT_EQ(m_learner.m_nLastError, IRL_SUCCESS);
        EXPECT_EQ(TakeSent(), "C1" + row.hex + "\r");
        // Two digits make a byte: 0400269F is 4 bytes, so 4 * 10 + 50 = 90 ms. Without a code just
        // the 50 ms remain.
        EXPECT_EQ(TakeSleptMs(), 10 * static_cast<int>(row.hex.size() / 2) + 50);
    }
}

TEST_F(StoredCodeTest, SubFunctionIsAskedWithItsFunctionNumber)
{
    auto* subFn = new CFixedRawSubFn("\x01");
    CIrFnObj* fn = AddFunction("Input", 23, {subFn});
    ASSERT_EQ(m_learner.StartTestContinuous(&m_mgr, fn, 1, &m_hostList), 1);
    EXPECT_EQ(subFn->m_nAskedFnNum, 23);
}

// The length byte counts itself: 255 + 1 = 256, of which the low byte 00 is sent. The data still
// goes out whole.
TEST_F(StoredCodeTest, LengthByteOf255BytesWrapsToZero)
{
    CIrFnObj* fn = AddFunction("Long", 3, {new CFixedRawSubFn(std::string(255, '\xAB'))});
    ASSERT_EQ(m_learner.StartTestContinuous(&m_mgr, fn, 1, &m_hostList), 1);
    EXPECT_EQ(TakeSent(), "C100" + Repeated("AB", 255) + "\r");
}

TEST_F(StoredCodeTest, CommandCharacterIsExactlyOneByte)
{
    CIrFnObj* fn = AddFunction("Mute", 7, {new CFixedRawSubFn("\x12\x34")});
    // The zero character shows that the command is sent as one byte and not as a C string, which
    // would be empty.
    for (const char command : {'P', '\0'}) {
        SCOPED_TRACE(int(command));
        m_learner.InitializeTestSession();
        ASSERT_EQ(m_learner.PulseTest(&m_mgr, fn, 0, &m_hostList, command), 1);
        // The same function at number 0 again, so the command is followed by 2 and no code.
        ASSERT_EQ(m_learner.PulseTest(&m_mgr, fn, 0, &m_hostList, command), 1);
        EXPECT_EQ(TakeSent(), std::string(1, command) + "1031234\r" + std::string(1, command) + "2\r");
    }
}

TEST_F(StoredCodeTest, HandshakeIsTestedBeforeTheCommandAndEveryByte)
{
    CIrFnObj* power = AddPower();
    // The handshake answers ready this many times, then not ready.
    struct Row {
        const char* name;
        // One ready answer goes to the command and one to each byte: 3 lets out C1, 14 and 10, and
        // 20 lets out C1 and 19 of the 20 bytes.
        int readyTimes;
        std::string sent;
        int sleptMs; // 10 ms for each byte sent, no pause after the failure
    };
    const Row rows[] = {
        {"not ready before the command", 0, "", 0},
        {"not ready before the first byte", 1, "C1", 0},
        {"not ready in the middle of the code", 3, "C11410", 20},
        {"not ready before the last byte", 20, "C11410FF00FF0F00690102030016004001562101", 190},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The row before left Power remembered; without this the call would send C2 instead of the
        // full code.
        m_learner.InitializeTestSession();
        m_device.SetCtsSequence(ReadyThenNot(row.readyTimes));
        EXPECT_EQ(m_learner.StartTestContinuous(&m_mgr, power, 0, &m_hostList), 0);
        EXPECT_EQ(m_learner.m_nLastError, IRL_ERR_COMM);
        EXPECT_EQ(TakeSent(), row.sent);
        EXPECT_EQ(TakeSleptMs(), row.sleptMs);
        // The function was remembered before sending: the next try repeats.
        m_device.SetCtsSequence({1});
        EXPECT_EQ(m_learner.StartTestContinuous(&m_mgr, power, 0, &m_hostList), 1);
        EXPECT_EQ(TakeSent(), "C2\r");
        // Drops the repeat's pause so that the next row counts from zero.
        TakeSleptMs();
    }
}

TEST_F(StoredCodeTest, RepeatWaitsForTheHandshakeToo)
{
    CIrFnObj* power = AddPower();
    ASSERT_EQ(m_learner.StartTestContinuous(&m_mgr, power, 0, &m_hostList), 1);
    TakeSent();
    m_device.SetCts(false);
    EXPECT_EQ(m_learner.StartTestContinuous(&m_mgr, power, 0, &m_hostList), 0);
    EXPECT_EQ(m_learner.m_nLastError, IRL_ERR_COMM);
    EXPECT_EQ(TakeSent(), "");
}

TEST_F(StoredCodeTest, StopSendsOnlyWhenReadyAndChangesNothing)
{
    CIrFnObj* power = AddPower();
    ASSERT_EQ(m_learner.StartTestContinuous(&m_mgr, power, 0, &m_hostList), 1);
    TakeSent();
    TakeSleptMs();
    for (const bool ready : {true, false}) {
        SCOPED_TRACE(ready ? "ready" : "not ready");
        m_device.SetCts(ready);
        // A value of its own, so that even a write of IRL_SUCCESS by the stop would show.
        m_learner.m_nLastError = kUntouched;
        // The stop gives 1 whether or not it could send, while a start that finds the handshake
        // not ready gives 0 and IRL_ERR_COMM.
        EXPECT_EQ(m_learner.StopTestContinuous(), 1);
        EXPECT_EQ(m_learner.m_nLastError, kUntouched);
        EXPECT_EQ(m_learner.m_pLastTestFn, power);
        EXPECT_EQ(m_learner.m_nLastTestIndex, 0);
        EXPECT_EQ(TakeSent(), ready ? "C0\r" : "");
        EXPECT_EQ(TakeSleptMs(), ready ? 30 : 0);
    }
}

TEST_F(StoredCodeTest, InitializeTestSessionForgetsTheLastCode)
{
    CIrFnObj* power = AddPower();
    ASSERT_EQ(m_learner.StartTestContinuous(&m_mgr, power, 0, &m_hostList), 1);
    m_learner.InitializeTestSession();
    EXPECT_EQ(m_learner.m_pLastTestFn, nullptr);
    // Differs from 0, so the next call with number 0 is not taken for a repeat.
    EXPECT_EQ(m_learner.m_nLastTestIndex, -1);
    TakeSent();
    ASSERT_EQ(m_learner.StartTestContinuous(&m_mgr, power, 0, &m_hostList), 1);
    EXPECT_EQ(TakeSent(), kPowerCode);
}

// These calls send without waiting for a reply, so there is no wait for the flag to end, unlike in
// the learned-code exchange.
TEST_F(StoredCodeTest, AbortRequestIsNotLookedAt)
{
    CIrFnObj* power = AddPower();
    CIrLearner::s_bAbortRequested.store(1);
    const int first = m_learner.StartTestContinuous(&m_mgr, power, 0, &m_hostList);
    const int repeat = m_learner.StartTestContinuous(&m_mgr, power, 0, &m_hostList);
    const int stop = m_learner.StopTestContinuous();
    // Cleared before the checks, as the flag is static and would still be set for later tests.
    CIrLearner::s_bAbortRequested.store(0);
    EXPECT_EQ(first + repeat + stop, 3);
    EXPECT_EQ(TakeSent(), std::string(kPowerCode) + "C2\rC0\r");
}

} // namespace
