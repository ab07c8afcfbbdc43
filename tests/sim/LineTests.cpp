// The device model's line: detection through the learner on the in-process
// line, the line-rate switch and garbling, echo, pacing and the faults.
#include <gtest/gtest.h>

#include "SimTestUtil.h"
#include "platform/SerialPort.h"
#include "tests/support/SimFixture.h"

namespace {

// Most of these tests open a learner on the in-process line and then compare four things: the
// learner's result, the rate at each end, the bytes the device heard and the line's open and close
// events. The DeviceLine tests leave out learner and line: they hand bytes straight to a device
// model and collect its answers, with each time given in microseconds, so the expected values are
// exact. Rate is the state shared throughout: a byte is readable only when both ends use the same
// one.
class LineTest : public CSimFixture {};
// LineTest's own device is detected as type 2, so type 1 needs a fixture that passes its number
// on.
class TypeOneLineTest : public CSimFixture {
protected:
    TypeOneLineTest() : CSimFixture(1) {}
};

TEST_F(TypeOneLineTest, DetectedByTheAOfItsPromptAndLeftAtTheStartRate)
{
    auto learner = OpenLearner();
    EXPECT_EQ(1, learner->m_prefs.nHardwareType);
    EXPECT_EQ(19200, m_line.HostBaud());
    EXPECT_EQ(19200, m_device.DeviceBaud());
    // The lone escape shows that no rate command went out once the "A" of the prompt was seen.
    EXPECT_EQ("\x1B", m_device.Received());
    EXPECT_EQ(std::vector<std::string>{"1@19200"}, m_line.Events());
}

// After the escape and "B1" at 19200 the learner closes the port, reopens it at 38400 and sends
// the escape again. The expected bytes are split into several literals because a hex escape
// swallows every hex digit after it: "\x1BB1" would be read as one escape.
TEST_F(LineTest, TypeTwoIsMovedToTheFastRate)
{
    auto learner = OpenLearner();
    EXPECT_EQ(2, learner->m_prefs.nHardwareType);
    EXPECT_EQ(38400, m_line.HostBaud());
    EXPECT_EQ(38400, m_device.DeviceBaud());
    // clang-format off
    EXPECT_EQ("\x1B" "B1\r" "\x1B", m_device.Received());
    // clang-format on
    EXPECT_EQ((std::vector<std::string>{"1@19200", "close", "1@38400"}), m_line.Events());

    // The device returns to 19200 only if the learner can still send to it, so the switch back
    // comes before the port closes.
    learner->ClosePort();
    EXPECT_EQ(19200, m_device.DeviceBaud());
    EXPECT_FALSE(m_line.IsOpen());
}

// A type-2 device left at 38400 (the port closed without ClosePort) hears
// only garble at 19200; the learner's escape and "B0" at 38400 bring it back.
TEST_F(LineTest, DeviceLeftAtTheFastRateIsBroughtBack)
{
    {
        auto first = OpenLearner();
        vptClosePort(); // the destructor's "B0" now goes nowhere
    }
    ASSERT_EQ(38400, m_device.DeviceBaud());
    m_device.ClearReceived();

    auto learner = NewLearner();
    EXPECT_EQ(0, learner->OpenPort(1)); // no answer: the result of the reopen at 38400
    EXPECT_EQ(0, learner->m_prefs.nHardwareType);
    EXPECT_FALSE(m_line.IsOpen());
    const std::string& heard = m_device.Received();
    ASSERT_FALSE(heard.empty());
    EXPECT_GE(static_cast<unsigned char>(heard[0]), 0x80u); // the escape at 19200, garbled
    // These bytes arrive readable because the port is now at 38400, the device's own rate; the
    // "B0" then takes the device down to 19200.
    EXPECT_EQ("\x1B\rB0\r", heard.substr(1));
    EXPECT_EQ(19200, m_device.DeviceBaud());

    // The failed attempt has only restored the rate, so a second one is needed to detect the type.
    EXPECT_EQ(IRL_SUCCESS, learner->OpenPort(1));
    EXPECT_EQ(2, learner->m_prefs.nHardwareType);
}

TEST_F(LineTest, VersionLinesReachTheLearner)
{
    auto learner = OpenLearner();
    CStringArray lines;
    learner->GetHardwareVersion(&lines, 2);
    EXPECT_EQ(IRL_SUCCESS, learner->m_nLastError);
    // Asserted, because the loop indexes three lines.
    ASSERT_EQ(3, lines.GetSize());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m_device.VersionLines()[size_t(i)], lines[i].Str());
}

// setUp is a plain function pointer, which lambdas without captures convert to, so the table can
// be constexpr.
struct FaultRow {
    const char* name;
    void (*setUp)(CDeviceModel&, CInProcessLine&);
    int port;
    int result;
    int hardwareType;
};

// Silence and garbage give 0 and no type, lost CTS a communication error, and a bad or refused
// port a port error. Chatter before the prompt does not hinder detection.
constexpr FaultRow kFaultRows[] = {
    {"silent", [](CDeviceModel& d, CInProcessLine&) { d.SetSilent(true); }, 1, 0, 0},
    {"garbage", [](CDeviceModel& d, CInProcessLine&) { d.SetGarbage(true); }, 1, 0, 0},
    {"cts not ready", [](CDeviceModel& d, CInProcessLine&) { d.SetCtsReady(false); }, 1, IRL_ERR_COMM, 0},
    {"chatter before the prompt", [](CDeviceModel& d, CInProcessLine&) { d.SetChatter(true); }, 1, IRL_SUCCESS, 2},
    {"port below 1", [](CDeviceModel&, CInProcessLine&) {}, 0, IRL_ERR_PORT, 0},
    {"port refused", [](CDeviceModel&, CInProcessLine& l) { l.SetOpenResult(VPT_ERR_BUSY); }, 1, IRL_ERR_PORT, 0},
};

TEST_F(LineTest, FaultsAsDetectionSeesThem)
{
    for (const FaultRow& row : kFaultRows) {
        SCOPED_TRACE(row.name);
        // The rows share the fixture's device and line, so each begins by resetting both;
        // otherwise a fault set by one row, such as the refused open, would carry over to the
        // next.
        UseDevice(2);
        m_line.SetOpenResult(0);
        row.setUp(m_device, m_line);
        auto learner = NewLearner();
        EXPECT_EQ(row.result, learner->OpenPort(row.port));
        EXPECT_EQ(row.hardwareType, learner->m_prefs.nHardwareType);
        learner->ClosePort();
    }
}

TEST_F(LineTest, UnpluggedLineReadsAsAFault)
{
    auto learner = OpenLearner();
    // 5000 us is exactly the 5 ms advanced below: the first read comes before the unplugging, the
    // second no earlier than it.
    m_device.SetUnplugAtUs(m_line.NowUs() + 5000);
    EXPECT_EQ(VPT_NOTHING, vptReadChar());
    AdvanceMs(5);
    EXPECT_EQ(VPT_FAULT, vptReadChar());
    vptSendString("\x1B"); // nothing reaches a device that is gone
    EXPECT_EQ(VPT_FAULT, vptReadChar());
}

TEST_F(LineTest, CtsDropsAfterTheGivenNumberOfBytes)
{
    auto learner = OpenLearner();
    // "C0" is exactly two bytes, so CTS is ready before it and gone after it. Without its carriage
    // return the command stays unfinished.
    m_device.SetCtsDropAfterBytes(2);
    EXPECT_EQ(1, vptCheckRtsCts(1));
    vptSendString("C0");
    EXPECT_EQ(0, vptCheckRtsCts(1));
    // The unfinished command is lost: a command sent anew stands alone.
    m_device.SetCtsDropAfterBytes(-1);
    EXPECT_EQ(1, vptCheckRtsCts(1));
    // Had the leftover "C0" been kept, it would have spoiled this command or counted as a stop.
    vptSendString("C1AB\r");
    EXPECT_EQ("AB", m_device.Transmission().strStoredHex);
    EXPECT_EQ(0, m_device.Transmission().nStops);
}

TEST(DeviceLine, EchoesCommandsAndAnswersTheCarriageReturnWithCrLf)
{
    CDeviceModel device(2);
    SendText(device, "V\r", 19200, 0);
    const auto& v = device.VersionLines();
    // One second holds 1920 bytes at 19200 baud, ten bits each, far more than the answer needs.
    EXPECT_EQ("V\r\n" + v[0] + "\r\n" + v[1] + "\r\n" + v[2] + "\r\n>", Collect(device, 19200, 1'000'000));
}

// The escape is not echoed, so the prompt is the whole answer.
TEST(DeviceLine, EscapeAnswersThePromptOfEachType)
{
    CDeviceModel one(1), two(2);
    SendText(one, "\x1B", 19200, 0);
    SendText(two, "\x1B", 19200, 0);
    EXPECT_EQ("A>", Collect(one, 19200, 1'000'000));
    EXPECT_EQ(">", Collect(two, 19200, 1'000'000));
}

// Ten bits a byte at the device's rate: 520.8 us at 19200, 260.4 us at 38400.
TEST(DeviceLine, BytesLeavePacedAtTheDeviceRate)
{
    CDeviceModel device(2);
    SendText(device, "\x1B", 19200, 1000);
    // 1000 + 520.8 is 1520.8, rounded up to the next whole microsecond.
    EXPECT_EQ(1521, device.NextDueUs());
    EXPECT_EQ(-1, device.Transmit(19200, 1520));
    EXPECT_EQ('>', device.Transmit(19200, 1521));
    // INT64_MAX means that nothing is waiting to be sent.
    EXPECT_EQ(INT64_MAX, device.NextDueUs());

    SendText(device, "B1\r", 19200, 2000);
    // Drains the answer to "B1", so that the times below belong to the two prompts alone.
    Collect(device, 19200, 10'000);
    SendText(device, "\x1B\x1B", 38400, 20'000);
    EXPECT_EQ(-1, device.Transmit(38400, 20'260));
    EXPECT_EQ('>', device.Transmit(38400, 20'261));
    // The second prompt is due at 20'000 + 2 * 260.4 = 20'520.8, hence 20'521. Adding 260.4 to the
    // already rounded 20'261 would give 20'522, so the fraction has to be carried from byte to
    // byte.
    EXPECT_EQ(-1, device.Transmit(38400, 20'520));
    EXPECT_EQ('>', device.Transmit(38400, 20'521));
}

TEST(DeviceLine, WrongRateGarblesBothWaysIntoNonProtocolBytes)
{
    for (int b = 0; b < 256; ++b) EXPECT_GE(CDeviceModel::Garble(std::uint8_t(b)), 0x80) << b;
    CDeviceModel device(2);
    SendText(device, "\x1B", 38400, 0); // reaches the device garbled: no prompt
    // The device echoes the one garbled byte it heard, and reading at the wrong rate garbles it
    // once more.
    const std::string echo = Collect(device, 38400, 1'000'000);
    ASSERT_EQ(1u, echo.size());
    EXPECT_GE(static_cast<unsigned char>(echo[0]), 0x80u);
    // Sent at the right rate this time, so only the answer is garbled.
    SendText(device, "\x1B", 19200, 2'000'000);
    const std::string heard = Collect(device, 38400, 3'000'000);
    ASSERT_EQ(1u, heard.size());
    EXPECT_EQ(CDeviceModel::Garble('>'), static_cast<unsigned char>(heard[0]));
}

TEST(DeviceLine, TypeOneNeverSwitchesRate)
{
    CDeviceModel device(1);
    SendText(device, "B1\r", 19200, 0);
    EXPECT_EQ(19200, device.DeviceBaud());
}

} // namespace
