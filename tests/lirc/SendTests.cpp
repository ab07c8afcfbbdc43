// Sending through lircd: irsend's keys reach the learner as the frame the
// configuration describes (decoded back by LIRC itself), once for SEND_ONCE
// and held between SEND_START and SEND_STOP; codes the learner cannot carry
// are refused with their reason, and an unplugged adapter recovers.
#include <thread>

#include "tests/lirc/LircFixture.h"

namespace {

using std::chrono::milliseconds;

// The time a sent key may take to be stopped: the frame, its gap, the
// plugin's margin and the stop's exchange, well within a second.
constexpr int kStoppedWithinMs = 1000;

bool Stopped(const CDeviceModel& d) { return d.Transmission().nStops > 0 && !d.Transmission().bActive; }

} // namespace

class LircSendTest : public CLircFixture {};

TEST_F(LircSendTest, ListNamesTheConfiguredRemoteAndItsKeys)
{
    ASSERT_TRUE(StartLircd("nec.lircd.conf"));
    const CChildResult remotes = Irsend({"LIST", "", ""});
    EXPECT_EQ(remotes.nExit, 0) << remotes.strErr;
    EXPECT_NE((remotes.strOut + remotes.strErr).find("nec-tv"), std::string::npos);
    const CChildResult keys = Irsend({"LIST", "nec-tv", ""});
    EXPECT_NE((keys.strOut + keys.strErr).find("KEY_VOLUMEUP"), std::string::npos);
}

// Each key goes out once: one start with the key's frame, then the stop.
// The learner sends the intro once and repeats the repeat part, so LIRC
// must read what goes out first as the key and what follows as its repeats.
TEST_F(LircSendTest, SendOnceGivesTheLearnerTheConfiguredFrame)
{
    struct tagRow {
        const char* szConf;
        const char* szRemote;
        const char* szKey;
        const char* szFirst;  // irsimreceive's line for the intro
        const char* szRepeat; // and for the repeat part after it
        int nCarrierCode;
        int nIntroPairs;  // the frame and its gap; none when the frame is its own repeat
        int nRepeatPairs; // NEC: the repeat code; the others: the frame
    };
    static constexpr tagRow kRows[] = {
        {"nec.lircd.conf", "nec-tv", "KEY_POWER", "0000000000ffa25d 00 KEY_POWER nec-tv",
         "0000000000ffa25d 01 KEY_POWER nec-tv", 105, 34, 2},
        {"rc5.lircd.conf", "rc5-tv", "KEY_VOLUMEUP", "00 KEY_VOLUMEUP rc5-tv", "01 KEY_VOLUMEUP rc5-tv", 111, 0, 12},
        {"raw.lircd.conf", "raw-fan", "KEY_SPEED", "0000000000000002 00 KEY_SPEED raw-fan",
         "0000000000000002 01 KEY_SPEED raw-fan", 105, 0, 12},
    };
    for (const tagRow& row : kRows) {
        SCOPED_TRACE(row.szConf);
        StopLircd();
        Replug();
        ASSERT_TRUE(StartLircd(row.szConf));
        const CChildResult sent = Irsend({"SEND_ONCE", row.szRemote, row.szKey});
        ASSERT_EQ(sent.nExit, 0) << sent.strErr << LircdLog();
        ASSERT_TRUE(WaitForDevice(Stopped, kStoppedWithinMs * 3)) << LircdLog();
        const CDeviceTransmission tx = Transmission();
        EXPECT_EQ(tx.nStarts, 1);
        EXPECT_EQ(tx.nRejected, 0);
        EXPECT_EQ(tx.nFrameByte, 0);
        EXPECT_EQ(tx.nCarrierCode, row.nCarrierCode);
        EXPECT_EQ(tx.nIntroPairs, row.nIntroPairs);
        EXPECT_EQ(tx.nRepeatPairs, row.nRepeatPairs);
        const std::string decoded = DecodeWithLirc(row.szConf, SentSignal(tx), 2);
        const size_t first = decoded.find(row.szFirst);
        EXPECT_NE(first, std::string::npos) << decoded;
        EXPECT_NE(decoded.find(row.szRepeat, first), std::string::npos) << decoded;
    }
}

// lircd calls the plugin again for every repeat while a key is held and
// never tells it of SEND_STOP: the learner must go on sending without a
// break while held, and stop soon after the calls end.
TEST_F(LircSendTest, SendStartHoldsTheKeyUntilSendStop)
{
    constexpr int kHoldMs = 1500;
    ASSERT_TRUE(StartLircd("nec.lircd.conf"));
    ASSERT_EQ(Irsend({"SEND_START", "nec-tv", "KEY_VOLUMEUP"}).nExit, 0) << LircdLog();
    Clock::time_point started;
    ASSERT_TRUE(WaitForDevice([](const CDeviceModel& d) { return d.Transmission().bActive; }, 2000, &started));
    std::this_thread::sleep_for(milliseconds(kHoldMs));
    CDeviceTransmission tx = Transmission();
    EXPECT_TRUE(tx.bActive);
    EXPECT_EQ(tx.nStops, 0) << "stopped while the key was held";
    const CChildResult stop = Irsend({"SEND_STOP", "nec-tv", "KEY_VOLUMEUP"});
    const Clock::time_point stopAsked = Clock::now();
    ASSERT_EQ(stop.nExit, 0) << stop.strErr;
    Clock::time_point stopped;
    ASSERT_TRUE(WaitForDevice(Stopped, 3000, &stopped)) << LircdLog();
    EXPECT_LT(stopped - stopAsked, milliseconds(kStoppedWithinMs));
    EXPECT_GE(stopped - started, milliseconds(kHoldMs));
    tx = Transmission();
    EXPECT_EQ(tx.nStarts, 1) << "restarted while held";
    const std::string decoded = DecodeWithLirc("nec.lircd.conf", SentSignal(tx), 2);
    EXPECT_NE(decoded.find("02 KEY_VOLUMEUP nec-tv"), std::string::npos) << decoded;
}

// A count asks lircd for that many repeats, which it makes by calling the
// plugin again: one transmission, held for the repeats (three NEC repeat
// codes of 108 ms beyond the frame), not one start a call.
TEST_F(LircSendTest, SendOnceWithACountIsOneTransmissionHeldForTheRepeats)
{
    constexpr int kThreeRepeatsMs = 3 * 108;
    ASSERT_TRUE(StartLircd("nec.lircd.conf"));
    // irsend answers once lircd has made the repeats: watch while it runs.
    CChildProcess irsend;
    ASSERT_TRUE(
        irsend.Start({"/usr/bin/irsend", "--device=" + m_strSocket, "--count=3", "SEND_ONCE", "nec-tv", "KEY_POWER"}));
    Clock::time_point started, stopped;
    ASSERT_TRUE(WaitForDevice([](const CDeviceModel& d) { return d.Transmission().nStarts > 0; }, 2000, &started));
    ASSERT_TRUE(WaitForDevice(Stopped, 3000, &stopped)) << LircdLog();
    EXPECT_EQ(irsend.Wait(5000).nExit, 0);
    EXPECT_EQ(Transmission().nStarts, 1);
    EXPECT_GE(stopped - started, milliseconds(kThreeRepeatsMs));
}

TEST_F(LircSendTest, CodesTheLearnerCannotCarryAreRefusedWithTheirReason)
{
    struct tagRow {
        const char* szRemote;
        const char* szReason;
    };
    static constexpr tagRow kRows[] = {
        {"low-carrier",
         "cannot send low-carrier KEY_POWER: a carrier of 10.0 kHz is outside the learner's carrier range"},
        {"many-durations", "cannot send many-durations KEY_POWER: the code has 18 distinct durations"},
        {"too-long", "cannot send too-long KEY_POWER: the code has 250 pairs and 2 durations, a frame of 264 bytes"},
    };
    ASSERT_TRUE(StartLircd("uncarried.lircd.conf"));
    for (const tagRow& row : kRows) {
        SCOPED_TRACE(row.szRemote);
        const CChildResult sent = Irsend({"SEND_ONCE", row.szRemote, "KEY_POWER"});
        EXPECT_NE(sent.nExit, 0);
        EXPECT_NE(LircdLog().find(row.szReason), std::string::npos) << LircdLog();
    }
    EXPECT_EQ(Transmission().nStarts, 0);
    // lircd is still there and answers.
    EXPECT_EQ(Irsend({"LIST", "", ""}).nExit, 0);
    EXPECT_EQ(::kill(m_lircd->Pid(), 0), 0);
}

TEST_F(LircSendTest, AnUnpluggedAdapterFailsOneSendAndTheNextAfterReplugWorks)
{
    ASSERT_TRUE(StartLircd("nec.lircd.conf"));
    ASSERT_EQ(Irsend({"SEND_ONCE", "nec-tv", "KEY_POWER"}).nExit, 0);
    // Unplugged once the plugin let the port go: both stop passes, then the
    // line rate set back for the next detection.
    ASSERT_TRUE(WaitForDevice(
        [](const CDeviceModel& d) { return d.Transmission().nStops >= 2 && d.DeviceBaud() == 19200; }, 3000));
    Unplug();
    const CChildResult lost = Irsend({"SEND_ONCE", "nec-tv", "KEY_POWER"});
    EXPECT_NE(lost.nExit, 0);
    EXPECT_NE(LircdLog().find("irlearner: no learner on " + m_strLink), std::string::npos) << LircdLog();
    Replug();
    const CChildResult back = Irsend({"SEND_ONCE", "nec-tv", "KEY_POWER"});
    EXPECT_EQ(back.nExit, 0) << back.strErr << LircdLog();
    EXPECT_TRUE(WaitForDevice(Stopped, 3000));
    EXPECT_EQ(Transmission().nStarts, 1);
}
