// lircd's lifecycle around a listening client: sending while irw listens
// (lircd then calls init again and again and the plugin must keep its port
// and send buffer), and an adapter unplugged while the port is open and
// polled, which must neither spin lircd nor stop it from finding the
// learner once it is back.
#include <thread>

#include "sim/Signal.h"
#include "tests/lirc/LircFixture.h"
#include "tests/support/ProcessTime.h"

namespace {

using std::chrono::milliseconds;

bool Armed(const CDeviceModel& d) { return d.IsArmed(); }

} // namespace

class LircLifecycleTest : public CLircFixture {
protected:
    void SetUp() override
    {
        CLircFixture::SetUp();
        if (IsSkipped()) return;
        CHeldKey signal;
        ASSERT_TRUE(Signals::Find("nec", signal));
        WithDevice([&](CDeviceModel& d) {
            d.SetSignal(signal, -1);
            return 0;
        });
    }
    void PressAndExpectKey(CChildProcess& irw)
    {
        ASSERT_TRUE(WaitForDevice(Armed, 5000)) << LircdLog();
        const size_t seen = irw.Out().size();
        WithDevice([](CDeviceModel& d) {
            d.PressKey(CPtyLine::NowUs());
            return 0;
        });
        EXPECT_TRUE(irw.WaitForOut("00 KEY_POWER nec-tv", 10000, seen)) << irw.Out() << LircdLog();
    }
};

// Without a listening client lircd lets the device go after each irsend and
// opens it again for the next; the port must be free by then.
TEST_F(LircLifecycleTest, EachIrsendOpensTheLearnerAgain)
{
    ASSERT_TRUE(StartLircd("nec.lircd.conf"));
    ASSERT_EQ(Irsend({"LIST", "nec-tv", ""}).nExit, 0);
    for (int send = 1; send <= 2; ++send) {
        SCOPED_TRACE(send);
        const CChildResult sent = Irsend({"SEND_ONCE", "nec-tv", "KEY_POWER"});
        EXPECT_EQ(sent.nExit, 0) << sent.strErr << LircdLog();
        EXPECT_TRUE(WaitForDevice([&](const CDeviceModel& d) { return d.Transmission().nStops >= 2 * send; }, 3000));
    }
    EXPECT_EQ(Transmission().nStarts, 2);
}

TEST_F(LircLifecycleTest, SendingWhileIrwListensArmsTheLearnerAgain)
{
    ASSERT_TRUE(StartLircd("nec.lircd.conf"));
    CChildProcess irw;
    ASSERT_TRUE(irw.Start({"/usr/bin/irw", m_strSocket}));
    PressAndExpectKey(irw);
    ASSERT_EQ(Irsend({"SEND_START", "nec-tv", "KEY_VOLUMEUP"}).nExit, 0) << LircdLog();
    std::this_thread::sleep_for(milliseconds(500));
    ASSERT_EQ(Irsend({"SEND_STOP", "nec-tv", "KEY_VOLUMEUP"}).nExit, 0) << LircdLog();
    ASSERT_TRUE(WaitForDevice([](const CDeviceModel& d) { return d.Transmission().nStops > 0; }, 3000));
    EXPECT_EQ(Transmission().nStarts, 1);
    PressAndExpectKey(irw);
    EXPECT_EQ(::kill(m_lircd->Pid(), 0), 0);
    ::kill(irw.Pid(), SIGTERM);
    irw.Wait(5000);
}

// A held key whose adapter goes away: lircd's repeats go on calling the
// plugin (and, with drv.fd -1, lircd calls init between them); lircd must
// survive it, and the learner is found again once it is back.
TEST_F(LircLifecycleTest, AnAdapterUnpluggedWhileAKeyIsHeldLeavesLircdRunning)
{
    ASSERT_TRUE(StartLircd("nec.lircd.conf"));
    ASSERT_EQ(Irsend({"SEND_START", "nec-tv", "KEY_VOLUMEUP"}).nExit, 0) << LircdLog();
    ASSERT_TRUE(WaitForDevice([](const CDeviceModel& d) { return d.Transmission().bActive; }, 2000));
    Unplug();
    ASSERT_TRUE(WaitForLog("the port is closed and opened again", 5000)) << LircdLog();
    std::this_thread::sleep_for(milliseconds(500));
    EXPECT_EQ(::kill(m_lircd->Pid(), 0), 0) << LircdLog();
    Irsend({"SEND_STOP", "nec-tv", "KEY_VOLUMEUP"}); // still repeating or not: either answer will do
    Replug();
    const CChildResult back = Irsend({"SEND_ONCE", "nec-tv", "KEY_POWER"});
    EXPECT_EQ(back.nExit, 0) << back.strErr << LircdLog();
    EXPECT_TRUE(WaitForDevice([](const CDeviceModel& d) { return d.Transmission().nStarts == 1; }, 3000));
}

TEST_F(LircLifecycleTest, AnAdapterUnpluggedWhileListeningIsFoundAgain)
{
    constexpr int kUnpluggedMs = 1500;
    ASSERT_TRUE(StartLircd("nec.lircd.conf"));
    CChildProcess irw;
    ASSERT_TRUE(irw.Start({"/usr/bin/irw", m_strSocket}));
    // Unplugged once the plugin has its acknowledgement (a line that fails
    // in the middle of a wait costs that wait's whole limit).
    ASSERT_TRUE(WaitForLog("irlearner: armed", 5000)) << LircdLog();
    Unplug();
    const long before = ProcessCpuTicks(m_lircd->Pid());
    std::this_thread::sleep_for(milliseconds(kUnpluggedMs));
    const long spent = ProcessCpuTicks(m_lircd->Pid()) - before;
    // A lircd that spun on the dead line would have used the whole time.
    EXPECT_LT(spent * 1000 / ::sysconf(_SC_CLK_TCK), kUnpluggedMs / 4) << "lircd busy while unplugged";
    // Seen by the keeper (the hang-up) or by lircd's read (a failed line),
    // whichever comes first.
    EXPECT_NE(LircdLog().find("the port is closed and opened again on the next command"), std::string::npos)
        << LircdLog();
    Replug();
    CHeldKey signal;
    ASSERT_TRUE(Signals::Find("nec", signal));
    WithDevice([&](CDeviceModel& d) {
        d.SetSignal(signal, -1);
        return 0;
    });
    // lircd tries init once a second while a client is connected.
    PressAndExpectKey(irw);
    ::kill(irw.Pid(), SIGTERM);
    irw.Wait(5000);
}
