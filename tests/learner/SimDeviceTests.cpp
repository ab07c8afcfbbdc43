// Detection, version and close against the device model on the virtual
// clock: line rates that must match for bytes to get through, and devices
// that misbehave (silent, garbage, endless sending, handshake down).
#include <memory>
#include <string>
#include <vector>

#include "learner/IrLearner.h"
#include "platform/SerialPort.h"
#include "tests/learner/LearnerFixture.h"
#include "tests/support/SimFixture.h"

namespace {

// Opens a learner against a modelled device on a virtual clock, then compares both ends: the
// status and type the learner reports, and the rate, received bytes and port events that the model
// and the line record. The faults are set before the open where detection is under test, and after
// it where only the version read is. A status of 100 goes with success, and a type of 0 with no
// device identified. TearDown resets the learner flags after each test.
class SimDeviceTest : public CSimFixture {
protected:
    // Copies the lines into standard strings so that they compare directly with an expected
    // vector. The status is not returned; a caller that needs it reads m_nLastError afterwards.
    std::vector<std::string> Version(CIrLearner& learner, int hardwareType)
    {
        CStringArray lines;
        learner.GetHardwareVersion(&lines, hardwareType);
        std::vector<std::string> got;
        for (int i = 0; i < lines.GetSize(); ++i) got.push_back(lines[i].Str());
        return got;
    }
    void TearDown() override { ResetLearnerFlags(); }
};

TEST_F(SimDeviceTest, ATypeTwoDeviceIsFoundAndMovedToTheFastRateAndBack)
{
    auto learner = NewLearner();
    EXPECT_EQ(learner->OpenPort(1), 100);
    EXPECT_EQ(learner->m_prefs.nHardwareType, 2);
    EXPECT_EQ(m_device.DeviceBaud(), 38400);
    EXPECT_EQ(m_line.HostBaud(), 38400);
    // The rate changes by closing port 1 and opening it again, so a "close" between the two opens
    // is part of the expected order.
    EXPECT_EQ(m_line.Events(), (std::vector<std::string>{"1@19200", "close", "1@38400"}));

    EXPECT_EQ(Version(*learner, 2), m_device.VersionLines());
    EXPECT_EQ(m_device.VersionLines().size(), 3u);
    EXPECT_EQ(learner->m_nLastError, 100);

    learner->ClosePort();
    // The device has to go back to 19200 because the next open starts there; the detected type
    // outlives the close.
    EXPECT_EQ(m_device.DeviceBaud(), 19200);
    EXPECT_FALSE(m_line.IsOpen());
    EXPECT_EQ(learner->m_prefs.nHardwareType, 2);
}

TEST_F(SimDeviceTest, ATypeOneDeviceStaysAtTheStartRate)
{
    UseDevice(1);
    auto learner = NewLearner();
    EXPECT_EQ(learner->OpenPort(1), 100);
    EXPECT_EQ(learner->m_prefs.nHardwareType, 1);
    EXPECT_EQ(m_line.HostBaud(), 19200);
    EXPECT_EQ(m_line.Events(), (std::vector<std::string>{"1@19200"}));
    EXPECT_EQ(Version(*learner, 1), (std::vector<std::string>{"DAVOK"}));
    // The open and the version read together put a single escape byte on the line.
    EXPECT_EQ(m_device.Received(), "\x1B");
    learner.reset(); // the destructor closes the port without a word to a type-1 device
    EXPECT_EQ(m_device.Received(), "\x1B");
    EXPECT_FALSE(m_line.IsOpen());
}

TEST_F(SimDeviceTest, ADeviceLeftAtTheFastRateIsFoundByTheSecondOpen)
{
    {
        // The port is closed under the learner and its type is cleared before the scope ends, so
        // its destructor leaves the device at 38400, as the ASSERT below confirms.
        auto first = OpenLearner();
        vptClosePort(); // the host quit without ClosePort
        first->m_prefs.nHardwareType = 0;
    }
    ASSERT_EQ(m_device.DeviceBaud(), 38400);
    auto learner = NewLearner();
    EXPECT_EQ(learner->OpenPort(1), 0); // the escape byte reached it garbled at 19200
    EXPECT_EQ(learner->m_prefs.nHardwareType, 0);
    EXPECT_EQ(m_device.DeviceBaud(), 19200); // "\rB0\r" at 38400 brought it back
    EXPECT_FALSE(m_line.IsOpen());
    EXPECT_EQ(learner->OpenPort(1), 100);
    EXPECT_EQ(learner->m_prefs.nHardwareType, 2);
    EXPECT_EQ(m_device.DeviceBaud(), 38400);
}

TEST_F(SimDeviceTest, MisbehavingDevicesEndWithAClearStatusAndNoHang)
{
    enum EFault { kSilent, kGarbage, kStreamsGarbage, kHandshakeDown };
    static constexpr struct {
        const char* name;
        EFault fault;
        int status;
        int hardwareType;
        bool open;
        int maxMs; // virtual time the open may take at most
    } kRows[] = {
        {"silent", kSilent, 0, 0, false, 2200},
        {"answers garbage", kGarbage, 0, 0, false, 2200},
        // The wrong device on the port: it streams without end.
        {"never stops sending", kStreamsGarbage, 0, 0, false, 4300},
        {"handshake not ready", kHandshakeDown, 102, 0, true, 10},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        // A type-2 device is chosen anew for each row, since the fault setters below are not
        // undone in the loop.
        UseDevice(2);
        switch (row.fault) {
        case kSilent: m_device.SetSilent(true); break;
        case kGarbage: m_device.SetGarbage(true); break;
        case kStreamsGarbage:
            m_device.SetGarbage(true);
            m_device.SetChatter(true);
            break;
        case kHandshakeDown: m_device.SetCtsReady(false); break;
        }
        auto learner = NewLearner();
        // Taken after the learner is made, so the row's limit covers OpenPort alone.
        const std::int64_t start = m_clock.NowUs();
        EXPECT_EQ(learner->OpenPort(1), row.status);
        EXPECT_EQ(learner->m_prefs.nHardwareType, row.hardwareType);
        EXPECT_EQ(m_line.IsOpen(), row.open);
        EXPECT_LE(MsSince(m_clock, start), row.maxMs);
        // Needed for the handshake row, whose failed open leaves the port open; the other rows get
        // here with it already closed.
        learner->ClosePort();
    }
}

TEST_F(SimDeviceTest, AChatteringDeviceStillGetsItsVersionReadInBoundedTime)
{
    auto learner = OpenLearner();
    // Chatter starts once the device has been found, so detection is not disturbed and the limit
    // of 6050 virtual milliseconds below applies to the version read alone.
    m_device.SetChatter(true);
    const std::int64_t start = m_clock.NowUs();
    CStringArray lines;
    learner->GetHardwareVersion(&lines, 2);
    EXPECT_EQ(learner->m_nLastError, 100);
    EXPECT_LE(MsSince(m_clock, start), 1000 + 2000 + 2000 + 1000 + 50);
    learner->ClosePort();
    EXPECT_FALSE(m_line.IsOpen());
}

} // namespace
