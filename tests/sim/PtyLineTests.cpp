// The device model on a real pseudo-terminal, through the termios backend.
#include <gtest/gtest.h>

#include <cstdlib>

#include "learner/IrLearner.h"
#include "platform/Profile.h"
#include "platform/SerialPort.h"
#include "sim/PtyLine.h"

namespace {

// Runs the learner against a device model behind a pseudo-terminal. SetUp starts the line first,
// since the slave's path is then put into the environment variable through which port 7 finds it.
// The profile path names a file not meant to exist, which keeps stored settings out of the tests.
class PtyLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Profile::SetPath(::testing::TempDir() + "irlearner-pty-no-profile.ini");
        ASSERT_TRUE(m_line.Start());
        setenv("IRLEARNER_COM7", m_line.SlavePath().c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("IRLEARNER_COM7");
        Profile::SetPath("");
    }
    // Must stay ahead of m_line, which is built on a reference to it and is destroyed first.
    CDeviceModel m_device{2};
    CPtyLine m_line{m_device};
};

TEST_F(PtyLineTest, DetectsATypeTwoDeviceAtTheRateSetOnTheSlave)
{
    CIrLearner learner;
    ASSERT_EQ(IRL_SUCCESS, learner.OpenPort(7));
    EXPECT_EQ(2, learner.m_prefs.nHardwareType);
    EXPECT_EQ(38400, m_line.WithDevice([](CDeviceModel& d) { return d.DeviceBaud(); }));

    CStringArray lines;
    learner.GetHardwareVersion(&lines, 2);
    EXPECT_EQ(3, lines.GetSize());

    learner.ClosePort();
    EXPECT_EQ(19200, m_line.WithDevice([](CDeviceModel& d) { return d.DeviceBaud(); }));
}

TEST_F(PtyLineTest, UnplugMakesTheHostReadAFault)
{
    CIrLearner learner;
    ASSERT_EQ(IRL_SUCCESS, learner.OpenPort(7));
    m_line.Unplug();
    int result = VPT_NOTHING;
    // The hang-up may not show at the first read; the limit of 100 keeps a failing test from
    // looping forever.
    for (int i = 0; i < 100 && result == VPT_NOTHING; ++i) result = vptReadChar();
    EXPECT_EQ(VPT_FAULT, result);
    vptClosePort();
    learner.m_prefs.nHardwareType = 0; // nothing to switch back
}

} // namespace
