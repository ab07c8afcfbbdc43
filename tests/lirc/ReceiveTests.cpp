// Receiving: a key pressed at the learner reaches LIRC as mode2 data, named
// by lircd for irw and shown by mode2 with its durations; the learner is
// armed again after each capture. Driver options set with -A reach the
// learner; lircd's socket, open to every local user, cannot change them.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "ircode/LearnedCode.h"
#include "sim/Signal.h"
#include "tests/lirc/LircFixture.h"

namespace {

bool Armed(const CDeviceModel& d) { return d.IsArmed(); }

// The durations LIRC's irsimsend renders for a key, with the remote's carrier.
CHeldKey SignalOfKey(const std::string& dir, const std::string& conf, const std::string& key, int carrierHz)
{
    CChildOptions options;
    options.strCwd = dir; // irsimsend writes simsend.out there
    RunChild({"/usr/bin/irsimsend", "-k", key, conf}, options, 15000);
    std::ifstream in(dir + "/simsend.out");
    CHeldKey signal;
    signal.strName = key;
    signal.signal.nCarrierHz = carrierHz;
    std::string kind;
    int us = 0;
    while (in >> kind >> us) signal.signal.introUs.push_back(us);
    return signal;
}

} // namespace

class LircReceiveTest : public CLircFixture {
protected:
    void Press()
    {
        ASSERT_TRUE(WaitForDevice(Armed, 5000)) << LircdLog();
        WithDevice([](CDeviceModel& d) {
            d.PressKey(CPtyLine::NowUs());
            return 0;
        });
    }
};

// irw names each key a remote sends, capture after capture: the NEC key of
// the learner's own signal set (a frame and its repeat codes) and an RC5
// key rendered by LIRC from the configuration.
TEST_F(LircReceiveTest, IrwNamesTheKeysTheLearnerCaptures)
{
    struct tagRow {
        const char* szConf;
        const char* szKey;
        const char* szLine; // irw's line, from the code on
    };
    static constexpr tagRow kRows[] = {
        {"nec.lircd.conf", nullptr, "00 KEY_POWER nec-tv"},
        {"rc5.lircd.conf", "KEY_POWER", "00 KEY_POWER rc5-tv"},
    };
    for (const tagRow& row : kRows) {
        SCOPED_TRACE(row.szConf);
        StopLircd();
        Replug();
        CHeldKey signal;
        if (row.szKey)
            signal = SignalOfKey(m_strDir, ConfPath(row.szConf), row.szKey, 36000);
        else
            ASSERT_TRUE(Signals::Find("nec", signal));
        WithDevice([&](CDeviceModel& d) {
            d.SetSignal(signal, -1);
            return 0;
        });
        ASSERT_TRUE(StartLircd(row.szConf));
        CChildProcess irw;
        ASSERT_TRUE(irw.Start({"/usr/bin/irw", m_strSocket}));
        for (int press = 0; press < 2; ++press) {
            SCOPED_TRACE(press);
            const size_t seen = irw.Out().size();
            Press();
            EXPECT_TRUE(irw.WaitForOut(row.szLine, 10000, seen)) << irw.Out() << LircdLog();
        }
        ::kill(irw.Pid(), SIGTERM);
        irw.Wait(5000);
    }
}

// mode2 loads the plugin itself: each mark and space within one carrier
// period of the key's, then the trailing timeout.
TEST_F(LircReceiveTest, Mode2ShowsTheCapturedDurationsWithinOneCarrierPeriod)
{
    CHeldKey signal;
    ASSERT_TRUE(Signals::Find("nec-single", signal));
    WithDevice([&](CDeviceModel& d) {
        d.SetSignal(signal, -1);
        return 0;
    });
    CChildProcess mode2;
    ASSERT_TRUE(mode2.Start({"/usr/bin/mode2", "--driver=irlearner",
                             std::string("--plugindir=") + IRLEARNER_LIRC_PLUGIN_DIR, "--device=" + m_strLink}));
    Press();
    ASSERT_TRUE(mode2.WaitForOut("timeout", 10000)) << mode2.Out() << mode2.Err();
    ::kill(mode2.Pid(), SIGTERM);
    mode2.Wait(5000);

    // mode2 shows a pulse, space or timeout and its microseconds a line
    // (the leading long space only where mode2 itself prints it).
    std::istringstream lines(mode2.Out());
    std::vector<std::pair<std::string, int>> shown;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string kind;
        int us = 0;
        if (fields >> kind >> us && (kind == "pulse" || kind == "space" || kind == "timeout"))
            shown.emplace_back(kind, us);
    }
    if (!shown.empty() && shown.front().first == "space") shown.erase(shown.begin());
    // The key up to its last mark; the silence after it is the timeout.
    std::vector<int> want = signal.HeldUs();
    if (want.size() % 2 == 0) want.pop_back();
    ASSERT_EQ(shown.size(), want.size() + 1) << mode2.Out();
    EXPECT_EQ(shown.back().first, "timeout");
    const double periodUs = 1e6 / signal.signal.nCarrierHz;
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shown[i].first, i % 2 == 0 ? "pulse" : "space");
        EXPECT_LE(std::abs(shown[i].second - want[i]), periodUs);
    }
}

TEST_F(LircReceiveTest, DriverOptionsReachTheLearner)
{
    ASSERT_TRUE(StartLircd("nec.lircd.conf", {"--driver-options=frame-byte:7|sample-rate:3"}));
    ASSERT_EQ(Irsend({"SEND_ONCE", "nec-tv", "KEY_POWER"}).nExit, 0) << LircdLog();
    ASSERT_TRUE(WaitForDevice([](const CDeviceModel& d) { return d.Transmission().nStarts == 1; }, 3000));
    EXPECT_EQ(Transmission().nFrameByte, 7);
    // The learner was armed at the rate asked for before the key went out.
    EXPECT_EQ(WithDevice([](CDeviceModel& d) { return d.SampleRate(); }), 3);

    StopLircd();
    ASSERT_TRUE(StartLircd("nec.lircd.conf", {"--driver-options=colour:red"}));
    EXPECT_NE(LircdLog().find("irlearner: unknown option or value 'colour:red'"), std::string::npos) << LircdLog();
}

TEST_F(LircReceiveTest, AnOptionSentThroughTheSocketChangesNoLaterSend)
{
    ASSERT_TRUE(StartLircd("nec.lircd.conf", {"--driver-options=frame-byte:7"}));
    EXPECT_NE(Irsend({"DRV_OPTION", "frame-byte", "77"}).nExit, 0) << LircdLog();
    EXPECT_TRUE(WaitForLog("irlearner: option 'frame-byte:77' refused: options are taken only at start-up", 3000))
        << LircdLog();
    ASSERT_EQ(Irsend({"SEND_ONCE", "nec-tv", "KEY_POWER"}).nExit, 0) << LircdLog();
    ASSERT_TRUE(WaitForDevice([](const CDeviceModel& d) { return d.Transmission().nStarts == 1; }, 3000));
    EXPECT_EQ(Transmission().nFrameByte, 7);
}
