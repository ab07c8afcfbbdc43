// The device model's transmitter: the "S" frame checked field by field, the
// stop frame, and stored codes; and the learner's frames arriving whole.
#include <gtest/gtest.h>

#include "SimTestUtil.h"
#include "platform/IrData.h"
#include "tests/support/SimFixture.h"

namespace {

constexpr std::int64_t kSecondUs = 1'000'000;

// Carrier 105, intro 1, repeat 2, table 22 64 342, indices 2 1 0 1 0 0.
constexpr char kWorkedFrame[] = "1310FF00FF0F0069010203001600400156210100";

// A device and its time line: each text goes a second after the last, and
// the answers to them all come back.
struct CTimedDevice {
    explicit CTimedDevice(int hardwareType) : device(hardwareType) {}
    std::string Exchange(std::initializer_list<std::string> texts)
    {
        for (const std::string& text : texts) {
            nowUs += kSecondUs;
            SendText(device, text, 19200, nowUs);
        }
        nowUs += kSecondUs;
        return Collect(device, 19200, nowUs);
    }
    CDeviceModel device;
    std::int64_t nowUs = 0;
};

TEST(DeviceReceive, FrameIsTakenApartAndStarted)
{
    CTimedDevice timed(2);
    CDeviceModel& device = timed.device;
    EXPECT_EQ(std::string("S\r\n") + kWorkedFrame + "\n", timed.Exchange({"S\r", kWorkedFrame}));
    const CDeviceTransmission& tx = device.Transmission();
    EXPECT_TRUE(tx.bActive);
    EXPECT_TRUE(tx.bLearnedFrame);
    EXPECT_EQ(0, tx.nFrameByte);
    EXPECT_EQ(105, tx.nCarrierCode);
    EXPECT_EQ(1, tx.nIntroPairs);
    EXPECT_EQ(2, tx.nRepeatPairs);
    EXPECT_EQ((std::vector<unsigned>{22, 64, 342}), tx.timingTable);
    EXPECT_EQ((std::vector<unsigned>{2, 1, 0, 1, 0, 0}), tx.indices);
    EXPECT_EQ(kWorkedFrame, tx.strFrameHex);
    EXPECT_EQ(1, tx.nStarts);
    EXPECT_EQ(0, tx.nRejected);

    EXPECT_EQ("S\r\n0100\n", timed.Exchange({"S\r", "0100"}));
    EXPECT_FALSE(device.Transmission().bActive);
    EXPECT_EQ(1, device.Transmission().nStops);
}

struct FrameRow {
    const char* name;
    const char* frame;
};

// Each breaks one field of the worked example; L1 still says how long it is.
constexpr FrameRow kBadFrames[] = {
    {"L2 not L1 - 4", "1310FF00FF0E0069010203001600400156210100"},
    {"signature", "1310FE00FF0F0069010203001600400156210100"},
    {"table larger than the frame", "1310FF00FF0F0069010208001600400156210100"},
    {"index beyond the table", "1310FF00FF0F0069010203001600400156210130"},
    {"shorter than a head", "0510FF00FF0F"},
};

TEST(DeviceReceive, FramesThatFailTheCheckAreNotSent)
{
    for (const FrameRow& row : kBadFrames) {
        SCOPED_TRACE(row.name);
        CTimedDevice timed(2);
        CDeviceModel& device = timed.device;
        EXPECT_EQ(std::string("S\r\n") + row.frame + "\n", timed.Exchange({"S\r", row.frame}));
        EXPECT_FALSE(device.Transmission().bActive);
        EXPECT_EQ(0, device.Transmission().nStarts);
        EXPECT_EQ(1, device.Transmission().nRejected);
    }
}

TEST(DeviceReceive, EscapeOrTextCutsAFrameShort)
{
    CTimedDevice timed(2);
    CDeviceModel& device = timed.device;
    EXPECT_EQ("S\r\n1310>", timed.Exchange({"S\r", "1310", "\x1B"}));
    EXPECT_EQ(0, device.Transmission().nStarts);
    // A byte that is no hex digit ends the frame and starts a command.
    EXPECT_EQ("S\r\n13V\r\n", timed.Exchange({"S\r", "13V\r"}).substr(0, 8));
    EXPECT_EQ(1, device.Transmission().nRejected);
    EXPECT_EQ(0, device.Transmission().nStarts);
}

TEST(DeviceReceive, StoredCodesStartRepeatAndStop)
{
    CTimedDevice timed(2);
    CDeviceModel& device = timed.device;
    EXPECT_EQ("C1AB12\r\n", timed.Exchange({"C1AB12\r"}));
    CDeviceTransmission tx = device.Transmission();
    EXPECT_TRUE(tx.bActive);
    EXPECT_FALSE(tx.bLearnedFrame);
    EXPECT_EQ('C', tx.chCommand);
    EXPECT_EQ("AB12", tx.strStoredHex);
    EXPECT_EQ(1, tx.nStarts);

    timed.Exchange({"C2\r", "C0\r"});
    tx = device.Transmission();
    EXPECT_EQ(1, tx.nRepeatCommands);
    EXPECT_FALSE(tx.bActive);
    EXPECT_EQ(1, tx.nStops);

    timed.Exchange({"C2\r"}); // the same code again after a stop
    EXPECT_TRUE(device.Transmission().bActive);
    EXPECT_EQ(2, device.Transmission().nRepeatCommands);

    timed.Exchange({"X2\r", "C1ABC\r"}); // another code's repeat; odd hex text
    EXPECT_EQ(2, device.Transmission().nRejected);
    timed.Exchange({"P1\r"}); // no raw data at all is still a code
    EXPECT_EQ('P', device.Transmission().chCommand);
    EXPECT_EQ("", device.Transmission().strStoredHex);
    EXPECT_EQ(2, device.Transmission().nStarts);
}

class LearnedCodeOnTheLine : public CSimFixture {};

TEST_F(LearnedCodeOnTheLine, LearnerStartsAndStopsTheDevice)
{
    auto learner = OpenLearner();
    CIrSubFnObj subFn;
    subFn.m_nCarrierCode = 105;
    subFn.m_nIntroPairs = 1;
    subFn.m_nRepeatPairs = 2;
    for (UINT value : {22u, 64u, 342u}) subFn.m_timingTable.Add(value);
    for (UINT index : {2u, 1u, 0u, 1u, 0u, 0u}) subFn.m_indexSequence.Add(index);
    m_device.ClearReceived();

    ASSERT_EQ(1, learner->DAVOK_StartTestContinuous(&subFn, 0));
    EXPECT_EQ(IRL_SUCCESS, learner->m_nLastError);
    // clang-format off
    EXPECT_EQ(std::string("\x1B" "S\r") + kWorkedFrame, m_device.Received());
    // clang-format on
    EXPECT_TRUE(m_device.Transmission().bActive);
    EXPECT_EQ(kWorkedFrame, m_device.Transmission().strFrameHex);

    ASSERT_EQ(1, learner->DAVOK_StopTestContinuous());
    EXPECT_EQ(IRL_SUCCESS, learner->m_nLastError);
    EXPECT_FALSE(m_device.Transmission().bActive);
    EXPECT_EQ(2, m_device.Transmission().nStops);
}

} // namespace
