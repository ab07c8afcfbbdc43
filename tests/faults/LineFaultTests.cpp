// The line's faults, end to end over the device model on the virtual clock:
// the adapter unplugged in the middle of a learn, a pulse read and a
// firmware upload; a device that never stops talking; one that answers
// garbage instead of hex; the handshake dropped before a transmission and in
// the middle of a stored code; waits that run across midnight UTC. Each row
// checks the status, that the call came back, the flags, and that the next
// operation works.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "fnmodel/IrFnObj.h"
#include "sim/ScriptedDevice.h"
#include "tests/faults/FaultSupport.h"
#include "tests/transmit/TransmitFixture.h"

namespace {

class LineFaultTest : public CFaultFixture {
protected:
    std::unique_ptr<CIrLearner> HeldKeyLearner(const char* signal = "nec")
    {
        Replug(signal);
        return OpenLearner();
    }
    void UnplugNow() { m_device.SetUnplugAtUs(m_line.NowUs()); }
};

// --- the adapter unplugged -------------------------------------------------

TEST_F(LineFaultTest, UnpluggedWhileLearnWaitsForTheKey)
{
    auto learner = HeldKeyLearner();
    CHeldKey nec;
    ASSERT_TRUE(Signals::Find("nec", nec));
    m_device.SetSignal(nec, -1); // the user has not pressed yet
    // Unplugged at the 100th keep-alive; the user gives up at the 3000th.
    CFaultHost host(3000);
    host.m_onPoll = [this](int poll) {
        if (poll == 100) UnplugNow();
    };
    const std::int64_t start = NowMs();
    EXPECT_EQ(learner->Learn(&host), 0);
    // The dead line gives no prompt after the cancel: a communications error.
    EXPECT_EQ(learner->m_nLastError, IRL_ERR_COMM);
    EXPECT_EQ(host.m_nPolls, 3000);
    EXPECT_LE(NowMs() - start, 3000 + 2000 + 200);
    ExpectFlagsFree();
    ExpectNextLearnWorks(*learner);
}

TEST_F(LineFaultTest, UnpluggedInTheMiddleOfThePulseRead)
{
    auto learner = HeldKeyLearner();
    CFaultHost host;
    ASSERT_EQ(learner->Learn(&host), 1);
    ASSERT_EQ(learner->m_nLastError, IRL_SUCCESS);
    int digits = 0;
    {
        // The keep-alive runs once per digit poll: unplug 40 polls into the timed report.
        CScopedLengthyOp keepAlive([&](HWND) {
            if (m_device.Received().find('Q') != std::string::npos && ++digits == 40) UnplugNow();
        });
        std::unique_ptr<CIrSubFnObj> learned(learner->Process(0, 0));
        EXPECT_EQ(learned, nullptr);
    }
    EXPECT_GE(digits, 40);
    EXPECT_EQ(learner->m_nLastError, IRL_ERR_RETRIEVE);
    ExpectFlagsFree();
    ExpectNextLearnWorks(*learner);
}

TEST_F(LineFaultTest, UnpluggedInTheMiddleOfTheFirmwareUpload)
{
    const std::string path = ::testing::TempDir() + std::to_string(::getpid()) + "-irlearner-faults-firmware.s19";
    std::ofstream(path, std::ios::binary) << FirmwareRecords(12);
    CString firmware(path.c_str());
    Replug();
    CIrLearner learner;
    CSteppingProgress progress;
    progress.m_onStep = [this](int step) {
        if (step == 3) UnplugNow();
    };
    const std::int64_t start = NowMs();
    EXPECT_EQ(learner.UpgradeFirmware(&firmware, &progress, 1), 0);
    // No verdict can come: the upload ends as unconfirmed after its wait.
    EXPECT_EQ(learner.m_nLastError, IRL_ERR_FIRMWARE);
    EXPECT_EQ(learner.m_prefs.nHardwareType, 0);
    EXPECT_LE(NowMs() - start, 30000);
    ExpectFlagsFree();

    SCOPED_TRACE("plugged in again");
    Replug();
    EXPECT_EQ(learner.UpgradeFirmware(&firmware, nullptr, 1), 1);
    EXPECT_EQ(learner.m_nLastError, IRL_SUCCESS);
    EXPECT_EQ(m_device.UploadVerdict(), 'G');
    ExpectNextLearnWorks(learner);
    std::remove(path.c_str());
}

// --- the wrong device, and garbage ---------------------------------------

// A device that talks without end and never answers (a modem, a GPS
// receiver): a byte every half millisecond.
class CEndlessTalker : public ISerialBackend {
public:
    CEndlessTalker(CVirtualClock& clock, std::string text)
        : m_clock(clock), m_strText(std::move(text)), m_pPrevious(SetSerialBackend(this))
    {
    }
    ~CEndlessTalker() override { SetSerialBackend(m_pPrevious); }
    CEndlessTalker(const CEndlessTalker&) = delete;
    CEndlessTalker& operator=(const CEndlessTalker&) = delete;

    int Open(int port, int, char, int) override
    {
        m_bOpen = port >= 1;
        return m_bOpen ? 0 : VPT_ERR_NO_PORT;
    }
    void Close() override { m_bOpen = false; }
    void Write(const char*, std::size_t) override {}
    int Read() override
    {
        m_clock.AdvanceUs(500);
        if (!m_bOpen) return VPT_FAULT;
        return static_cast<unsigned char>(m_strText[m_nPos++ % m_strText.size()]);
    }
    int CheckCts() override { return m_bOpen ? 1 : 0; }

private:
    CVirtualClock& m_clock;
    std::string m_strText;
    std::size_t m_nPos = 0;
    ISerialBackend* m_pPrevious;
    bool m_bOpen = false;
};

TEST_F(LineFaultTest, TheWrongDeviceTalksWithoutEnd)
{
    struct Row {
        const char* name;
        const char* talk;
        int openResult; // no device (0), or what the stray characters make of it
        int hardwareType;
        int learnStatus;
    };
    // A stray 'A' reads as the type-1 learner, which then never gives its prompt.
    static constexpr Row kRows[] = {
        {"tildes", "~", 0, 0, IRL_ERR_HARDWARE},
        {"a GPS receiver", "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n", IRL_SUCCESS, 1,
         IRL_ERR_COMM},
    };
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        CIrLearner learner;
        {
            CEndlessTalker talker(m_clock, row.talk);
            std::int64_t start = NowMs();
            EXPECT_EQ(learner.OpenPort(1), row.openResult);
            EXPECT_EQ(learner.m_prefs.nHardwareType, row.hardwareType);
            EXPECT_LE(NowMs() - start, 5000);
            start = NowMs();
            CFaultHost host(100);
            EXPECT_EQ(learner.Learn(&host), 0);
            EXPECT_EQ(learner.m_nLastError, row.learnStatus);
            EXPECT_LE(NowMs() - start, 3000);
            CStringArray lines;
            learner.GetHardwareVersion(&lines, 2);
            EXPECT_EQ(lines.GetSize(), 0);
            ExpectFlagsFree();
            learner.ClosePort();
        }
        ExpectNextLearnWorks(learner);
    }
}

TEST_F(LineFaultTest, GarbageInsteadOfHexInTheReports)
{
    CIrLearner learner;
    AssumeTypeTwo(learner);
    std::unique_ptr<CIrSubFnObj> learned;
    {
        // Prompts and line feeds as they should be; where the numbers belong, noise.
        CScriptedDevice device(m_clock);
        ASSERT_EQ(vptOpenPort(1, 38400, 'N', 8, 2, 0, 1), 0);
        const std::string noise = "\n#Zq!x@:~Gh,.;";
        device.When("W\r", noise)
            .When("\x1b", ">")
            .When("\x1b", ">")
            .When("W\r", noise)
            .When("\x1b", ">")
            .When("\x1b", ">");
        learned.reset(learner.Process(0, 0));
        // The carrier cannot be measured, so the capture is read raw: no pairs.
        EXPECT_NE(device.Sent().find("W\r\x1b\x1bW\r\x1b"), std::string::npos) << device.Sent();
    }
    EXPECT_EQ(learned, nullptr);
    EXPECT_EQ(learner.m_nLastError, IRL_ERR_RETRIEVE);
    ExpectFlagsFree();
    ExpectNextLearnWorks(learner);
}

TEST_F(LineFaultTest, ADeviceWhoseEveryByteIsGarbled)
{
    Replug();
    m_device.SetGarbage(true);
    CIrLearner learner;
    EXPECT_EQ(learner.OpenPort(1), 0); // nothing that answers like a learner
    EXPECT_EQ(learner.m_prefs.nHardwareType, 0);
    ExpectFlagsFree();
    ExpectNextLearnWorks(learner);
}

// --- the handshake -----------------------------------------------------------

// A device file with one function whose code is the worked example.
struct CStoredFunction {
    CStoredFunction()
    {
        fn = new CIrFnObj;
        const CString name("Power");
        fn->SetFnName(&name);
        auto* code = new CIrSubFnObj;
        FillWorkedExample(*code);
        fn->GetSubFnObjList()->AddTail(code);
        mgr.GetFnList()->AddTail(fn);
        subFn = code;
    }
    CIrMgr mgr;
    CIrFnObj* fn;
    CIrSubFnObj* subFn;
};

TEST_F(LineFaultTest, HandshakeDownBeforeATransmission)
{
    auto learner = HeldKeyLearner();
    CStoredFunction stored;
    learner->InitializeTestSession();
    m_device.SetCtsReady(false);
    m_device.ClearReceived();
    EXPECT_EQ(learner->DAVOK_StartTestContinuous(stored.subFn, 0), 0);
    EXPECT_EQ(learner->m_nLastError, IRL_ERR_COMM);
    EXPECT_EQ(learner->StartTestContinuous(&stored.mgr, stored.fn, 0, nullptr), 0);
    EXPECT_EQ(learner->m_nLastError, IRL_ERR_COMM);
    EXPECT_EQ(learner->DAVOK_StopTestContinuous(), 0);
    EXPECT_EQ(learner->m_nLastError, IRL_ERR_COMM);
    EXPECT_EQ(learner->StopTestContinuous(), 1);
    EXPECT_EQ(m_device.Received(), "") << "nothing may go out while the device is not ready";
    EXPECT_EQ(m_device.Transmission().nStarts, 0);
    ExpectFlagsFree();

    SCOPED_TRACE("ready again");
    m_device.SetCtsReady(true);
    EXPECT_EQ(learner->DAVOK_StartTestContinuous(stored.subFn, 0), 1);
    EXPECT_EQ(learner->m_nLastError, IRL_SUCCESS);
    EXPECT_TRUE(m_device.Transmission().bActive);
    EXPECT_EQ(m_device.Transmission().strFrameHex, kWorkedExampleFrame);
    EXPECT_EQ(learner->DAVOK_StopTestContinuous(), 1);
    ExpectNextLearnWorks(*learner);
}

TEST_F(LineFaultTest, HandshakeDownInTheMiddleOfAStoredCode)
{
    auto learner = HeldKeyLearner();
    CStoredFunction stored;
    const std::string fullHex = [&] {
        std::string hex;
        const CString raw = stored.subFn->GetRawIrFnData(stored.fn->GetFnNum());
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", (raw.GetLength() + 1) & 0xFF);
        hex += digits;
        for (int i = 0; i < raw.GetLength(); ++i) {
            std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(raw[i]));
            hex += digits;
        }
        return hex;
    }();
    learner->InitializeTestSession();
    m_device.SetCtsDropAfterBytes(2 + 10); // 'C', '1' and five bytes of the code
    EXPECT_EQ(learner->StartTestContinuous(&stored.mgr, stored.fn, 1, nullptr), 0);
    EXPECT_EQ(learner->m_nLastError, IRL_ERR_COMM);
    EXPECT_EQ(m_device.Transmission().nStarts, 0) << "an unfinished code must not start";
    ExpectFlagsFree();

    SCOPED_TRACE("ready again, the code sent anew");
    m_device.SetCtsDropAfterBytes(-1);
    EXPECT_EQ(learner->StartTestContinuous(&stored.mgr, stored.fn, 1, nullptr), 1);
    EXPECT_EQ(learner->m_nLastError, IRL_SUCCESS);
    // What the device sends is the function's code, not the unfinished one
    // run together with it.
    EXPECT_TRUE(m_device.Transmission().bActive);
    EXPECT_EQ(m_device.Transmission().strStoredHex, fullHex);
    EXPECT_EQ(learner->StopTestContinuous(), 1);
    ExpectNextLearnWorks(*learner);
}

// --- midnight UTC --------------------------------------------------------------

TEST_F(LineFaultTest, WaitsThatRunAcrossMidnight)
{
    SCOPED_TRACE("detection of a silent port, started a second before midnight");
    Replug();
    m_device.SetSilent(true);
    CIrLearner learner;
    m_clock.SetTimeOfDay(23, 59, 59, 0);
    std::int64_t start = NowMs();
    EXPECT_EQ(learner.OpenPort(1), 0);
    // The whole 2000 ms of polling, then the rate reset's 100 ms pause.
    EXPECT_GE(NowMs() - start, 2100);
    EXPECT_LE(NowMs() - start, 2300);

    SCOPED_TRACE("a version reply that does not come, asked half a second before midnight");
    ASSERT_EQ(vptOpenPort(1, 19200, 'N', 8, 2, 0, 1), 0);
    m_clock.SetTimeOfDay(23, 59, 59, 500);
    start = NowMs();
    CStringArray lines;
    learner.GetHardwareVersion(&lines, 2);
    EXPECT_EQ(learner.m_nLastError, IRL_ERR_COMM);
    EXPECT_GE(NowMs() - start, 2000);
    EXPECT_LE(NowMs() - start, 2100);
    vptClosePort();
    ExpectFlagsFree();
}

TEST_F(LineFaultTest, LearnWhoseAcknowledgementComesAfterMidnight)
{
    CIrLearner learner;
    AssumeTypeTwo(learner);
    m_clock.SetTimeOfDay(23, 59, 59, 0);
    {
        CScriptedDevice device(m_clock);
        ASSERT_EQ(vptOpenPort(1, 38400, 'N', 8, 2, 0, 1), 0);
        // The second line feed comes 1900 ms after the first, past midnight
        // (an empty trigger times its reply from the rule before).
        device.When("\x1b", ">").When("M2\r", ">").When("Y2\r", "\n", 600).When("", "\n", 2500).When("", ">", 3500);
        CFaultHost host(200000);
        EXPECT_EQ(learner.Learn(&host), 1);
        EXPECT_EQ(learner.m_nLastError, IRL_SUCCESS);
        SYSTEMTIME now;
        GetSystemTime(&now);
        EXPECT_EQ(now.wHour, 0);
    }
    ExpectFlagsFree();
}

} // namespace
