// The firmware upgrade on the scripted device: port handling, the file check,
// 'L' and '.', the upload line by line, the verdict, the hardware type left
// at 0, the pauses and the progress steps.
#include <string>
#include <vector>

#include "learner/IrLearner.h"
#include "platform/LengthyOp.h"
#include "platform/SerialPort.h"
#include "platform/Window.h"
#include "sim/ScriptedDevice.h"
#include "tests/firmware/FirmwareFiles.h"

namespace {

const std::string kEsc = "\x1B";
constexpr int kNever = -1;
// Detection of a type-2 device and its switch to the fast rate, then the
// switch back before the upload.
const std::string kDetected = kEsc + "B1\r" + kEsc;
const std::string kBackToStartRate = "B0\r";
// Pauses of the detection and of the switch back.
constexpr int kPortPausesMs = 100 + 100;
constexpr int kLinePauseMs = 50;
constexpr int kFinalPauseMs = 2000;

enum Device { kNone, kType1, kType2, kPortFails };

struct Script {
    Device device = kType2;
    int dotAfterMs = 0;
    char verdict = 'G';
    int verdictAfterMs = 0; // from the start of the verdict wait
};

// Answers as the device would, up to the verdict after the given last line.
void Prepare(CScriptedDevice& device, const Script& script, const std::string& lastLine)
{
    switch (script.device) {
    case kNone: return;
    case kPortFails: device.SetOpenResult(VPT_ERR_NO_PORT); return;
    case kType1: device.When(kEsc, "A>"); return;
    case kType2: device.When(kEsc, ">").When(kEsc, ">"); break;
    }
    if (script.dotAfterMs == kNever) return;
    device.When("L", ".", script.dotAfterMs);
    if (script.verdict) device.When(lastLine, std::string(1, script.verdict), kLinePauseMs + script.verdictAfterMs);
}

std::string LastLine(const std::string& content)
{
    const size_t end = content.size() > 0 && content.back() == '\n' ? content.size() - 1 : content.size();
    const size_t start = content.rfind('\n', end == 0 ? 0 : end - 1);
    return content.substr(start == std::string::npos ? 0 : start + 1);
}

int LineCount(const std::string& content)
{
    int lines = 0;
    for (size_t at = 0; at < content.size(); ++lines) {
        const size_t end = content.find('\n', at);
        at = end == std::string::npos ? content.size() : end + 1;
    }
    return lines;
}

class FirmwareUpgradeTest : public ::testing::Test {
protected:
    CVirtualClock m_clock;
    CScopedClock m_scopedClock{&m_clock};
    CScriptedDevice m_device{m_clock};
    CIrLearner m_learner;
    CTempDir m_dir;
};

TEST_F(FirmwareUpgradeTest, OutcomesWithTheExactBytesSent)
{
    const std::string good = FirmwareImage(3); // 5 lines
    const std::string noEnd = good.substr(0, good.size() - kEndRecord.size());
    const std::string noLineFeedAtEnd = noEnd + SRecord('9', 0, {}, "");
    std::string lowerCount = SRecord('1', 0x1000, {1, 2, 3, 4, 5, 6, 7, 8}) + kEndRecord; // count 0B
    lowerCount[3] = 'b';
    const std::string lfOnly = [&] {
        std::string out;
        for (char ch : good)
            if (ch != '\r') out += ch;
        return out;
    }();
    const std::string uploaded = kDetected + kBackToStartRate + "L";
    const int uploadPausesMs = kPortPausesMs + kFinalPauseMs;

    struct Row {
        const char* name;
        const std::string* content; // null: no such file
        Script script;
        int result;
        int status;
        std::string sent;
        int hardwareType;
        int sleptMs;
    };
    // clang-format off
    const Row rows[] = {
        {"good file", &good, {}, 1, IRL_SUCCESS, uploaded + good, 0, uploadPausesMs + 5 * kLinePauseMs},
        {"last line without a line feed", &noLineFeedAtEnd, {}, 1, IRL_SUCCESS, uploaded + noLineFeedAtEnd, 0,
         uploadPausesMs + 5 * kLinePauseMs},
        {"'.' just within 10000 ms", &good, {kType2, 9990, 'G', 0}, 1, IRL_SUCCESS, uploaded + good, 0,
         uploadPausesMs + 5 * kLinePauseMs},
        {"verdict just within 20000 ms", &good, {kType2, 0, 'G', 19990}, 1, IRL_SUCCESS, uploaded + good, 0,
         uploadPausesMs + 5 * kLinePauseMs},
        {"device answers B", &good, {kType2, 0, 'B', 0}, 0, IRL_ERR_FIRMWARE, uploaded + good, 0,
         uploadPausesMs + 5 * kLinePauseMs},
        {"verdict too late", &good, {kType2, 0, 'G', 20100}, 0, IRL_ERR_FIRMWARE, uploaded + good, 0,
         uploadPausesMs + 5 * kLinePauseMs},
        // The clock is read before each poll: a verdict on the pass that
        // starts past the limit still counts, one a millisecond later does not.
        {"verdict on the pass that starts past 20000 ms", &good, {kType2, 0, 'G', 20001}, 1, IRL_SUCCESS,
         uploaded + good, 0, uploadPausesMs + 5 * kLinePauseMs},
        {"verdict a pass later", &good, {kType2, 0, 'G', 20002}, 0, IRL_ERR_FIRMWARE, uploaded + good, 0,
         uploadPausesMs + 5 * kLinePauseMs},
        {"no verdict", &good, {kType2, 0, 0, 0}, 0, IRL_ERR_FIRMWARE, uploaded + good, 0,
         uploadPausesMs + 5 * kLinePauseMs},
        {"no '.'", &good, {kType2, kNever, 0, 0}, 0, IRL_ERR_COMM, uploaded, 2, kPortPausesMs},
        {"'.' too late", &good, {kType2, 10100, 0, 0}, 0, IRL_ERR_COMM, uploaded, 2, kPortPausesMs},
        {"line feed alone ends the lines", &lfOnly, {}, 0, IRL_ERR_FIRMWARE, kDetected + kBackToStartRate, 2,
         kPortPausesMs},
        {"lower-case count", &lowerCount, {}, 0, IRL_ERR_FIRMWARE, kDetected + kBackToStartRate, 2, kPortPausesMs},
        {"no end record", &noEnd, {}, 0, IRL_ERR_FIRMWARE, kDetected + kBackToStartRate, 2, kPortPausesMs},
        {"missing file", nullptr, {}, 0, IRL_ERR_FILE_OPEN, kDetected, 2, 100},
        {"type-1 device, file not looked at", nullptr, {kType1}, 0, IRL_ERR_HARDWARE, kEsc, 1, 0},
        {"no device: the open result passes through", &good, {kNone}, 0, 0, kEsc + kEsc + "\rB0\r", 0, 100},
        {"port does not open", &good, {kPortFails}, 0, IRL_ERR_PORT, "", 0, 0},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CVirtualClock clock;
        CScopedClock scopedClock(&clock);
        CScriptedDevice device(clock);
        Prepare(device, row.script, row.content ? LastLine(*row.content) : "");
        CString path(row.content ? m_dir.Write("image.s19", *row.content) : m_dir.PathOf("missing.s19"));
        CIrLearner learner;

        EXPECT_EQ(learner.UpgradeFirmware(&path, nullptr, 1), row.result);
        EXPECT_EQ(learner.m_nLastError, row.status);
        EXPECT_EQ(device.Sent(), row.sent);
        EXPECT_EQ(learner.m_prefs.nHardwareType, row.hardwareType);
        EXPECT_EQ(clock.SleptMs(), row.sleptMs);
    }
}

TEST_F(FirmwareUpgradeTest, VerdictEndsTheWaitAtOnceOrAfter20000Ms)
{
    const std::string image = FirmwareImage(1);
    struct Row {
        const char* name;
        char verdict;
        int minWaitMs;
        int maxWaitMs;
    };
    static constexpr Row rows[] = {
        {"G", 'G', 0, 20},
        {"B", 'B', 0, 20},
        {"none", 0, 20000, 20020},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CVirtualClock clock;
        CScopedClock scopedClock(&clock);
        CScriptedDevice device(clock);
        Prepare(device, {kType2, 0, row.verdict, 0}, LastLine(image));
        CString path(m_dir.Write("image.s19", image));
        CIrLearner learner;
        const std::int64_t startUs = clock.NowUs();
        learner.UpgradeFirmware(&path, nullptr, 1);
        // Time not slept is time spent polling, nearly all of it for the verdict.
        const std::int64_t pollingMs = (clock.NowUs() - startUs) / 1000 - clock.SleptMs();
        EXPECT_GE(pollingMs, row.minWaitMs);
        EXPECT_LE(pollingMs, row.maxWaitMs);
    }
}

TEST_F(FirmwareUpgradeTest, UploadsAtTheStartRateAndClosesThePort)
{
    const std::string image = FirmwareImage(2);
    Prepare(m_device, {}, LastLine(image));
    CString path(m_dir.Write("image.s19", image));
    ASSERT_EQ(m_learner.UpgradeFirmware(&path, nullptr, 1), 1);
    const std::vector<std::string> events = {"open 1@19200", "close", "open 1@38400", "close", "open 1@19200", "close"};
    EXPECT_EQ(m_device.Events(), events);
    EXPECT_FALSE(m_device.IsOpen());
}

TEST_F(FirmwareUpgradeTest, ProgressStepsAndTheKeepAliveCall)
{
    const HWND progressHandle = reinterpret_cast<HWND>(0x5150);
    const std::string shortLine = SRecord('1', 0, {}); // 12 bytes
    std::string hundredLines;
    for (int i = 0; i < 99; ++i) hundredLines += shortLine;
    hundredLines += kEndRecord;
    std::string manyShortLines; // 250 lines, 3000 bytes
    for (int i = 0; i < 249; ++i) manyShortLines += shortLine;
    manyShortLines += kEndRecord;
    const std::string longLine = SRecord('1', 0, std::vector<unsigned>(252, 0x5A)) + kEndRecord; // 516 + 12 bytes
    struct Row {
        const char* name;
        std::string content;
        int steps;
    };
    const Row rows[] = {
        // Under 100 bytes the step is 0: every line makes a step.
        {"file under 100 bytes", shortLine + shortLine + kEndRecord, 3},
        // 1200 bytes: a step of 12, and a line must bring the count above it.
        {"lines as long as the step", hundredLines, 99},
        // 3000 bytes: a step of 30; what a line brings beyond a step counts
        // towards the next: 250 lines of 12 bytes make 99 steps.
        {"short lines add up", manyShortLines, 99},
        // 528 bytes: a step of 5, and still one step for a line of 516.
        {"one step a line at most", longLine, 2},
    };
    for (const Row& row : rows) {
        for (const bool withControl : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (withControl ? ", with a control" : ", without a control"));
            CVirtualClock clock;
            CScopedClock scopedClock(&clock);
            CScriptedDevice device(clock);
            Prepare(device, {}, LastLine(row.content));
            CString path(m_dir.Write("image.s19", row.content));
            CProgressCtrl progress;
            progress.m_hWnd = progressHandle;
            std::vector<HWND> keepAliveHandles;
            const LengthyOpHandler previous =
                SetLengthyOpHandler([&](HWND window) { keepAliveHandles.push_back(window); });
            CIrLearner learner;

            EXPECT_EQ(learner.UpgradeFirmware(&path, withControl ? &progress : nullptr, 1), 1);
            SetLengthyOpHandler(previous);
            EXPECT_EQ(device.Sent().substr(kDetected.size() + kBackToStartRate.size() + 1), row.content);
            EXPECT_EQ(LineCount(row.content) * kLinePauseMs + kPortPausesMs + kFinalPauseMs, clock.SleptMs());
            EXPECT_EQ(progress.GetStepCount(), withControl ? row.steps : 0);
            EXPECT_EQ(keepAliveHandles,
                      std::vector<HWND>(static_cast<size_t>(row.steps), withControl ? progressHandle : nullptr));
        }
    }
}

// What the device says between its '.' and the first line is not taken for
// the verdict.
TEST_F(FirmwareUpgradeTest, InputBeforeTheUploadIsDrained)
{
    const std::string image = FirmwareImage(1);
    m_device.When(kEsc, ">").When(kEsc, ">").When("L", ".G").When(LastLine(image), "B", kLinePauseMs);
    CString path(m_dir.Write("image.s19", image));
    EXPECT_EQ(m_learner.UpgradeFirmware(&path, nullptr, 1), 0);
    EXPECT_EQ(m_learner.m_nLastError, IRL_ERR_FIRMWARE);
}

// An abort request ends only the wait for '.'; the verdict is awaited in
// full whatever the host asks.
TEST_F(FirmwareUpgradeTest, AbortRequestEndsOnlyTheWaitForTheDot)
{
    struct CAbortRequested {
        CAbortRequested() { CIrLearner::s_bAbortRequested.store(1); }
        ~CAbortRequested() { CIrLearner::s_bAbortRequested.store(0); }
    };
    const std::string image = FirmwareImage(1);
    struct Row {
        const char* name;
        int dotAfterMs;
        int verdictAfterMs;
        int result;
        int status;
    };
    static constexpr Row rows[] = {
        {"'.' still to come", 500, 0, 0, IRL_ERR_COMM},
        {"verdict after 5000 ms", 0, 5000, 1, IRL_SUCCESS},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CVirtualClock clock;
        CScopedClock scopedClock(&clock);
        CScriptedDevice device(clock);
        Prepare(device, {kType2, row.dotAfterMs, 'G', row.verdictAfterMs}, LastLine(image));
        CString path(m_dir.Write("image.s19", image));
        CIrLearner learner;
        CAbortRequested abort;
        EXPECT_EQ(learner.UpgradeFirmware(&path, nullptr, 1), row.result);
        EXPECT_EQ(learner.m_nLastError, row.status);
    }
}

} // namespace
