// End to end in real time: the loaded library opens a real pseudo-terminal
// through the termios backend, with the device model on the master side, or
// with nothing answering at all.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/Profile.h"
#include "platform/SerialPort.h"
#include "sim/PtyLine.h"
#include "tests/e2e_core/LoadedLibrary.h"
#include "tests/platform/TestPty.h"

namespace {

// Drives the loaded library through OpenPort, GetHardwareVersion and ClosePort over a
// pseudo-terminal and checks results, status codes and the device's baud rate. The fixture loads
// the library for each test and, through an environment variable, maps port kPort to the pty's
// path, so Attach must come before OpenPort. Tests then look at the line from both ends: the
// device model on one side, vptReadChar on the other, where VPT_FAULT shows that the port is
// closed.
constexpr int kPort = 5;

// Copies into a vector so that gtest can compare whole lists and print them when they differ.
std::vector<std::string> Lines(const CStringArray& lines)
{
    std::vector<std::string> got;
    for (int i = 0; i < lines.GetSize(); ++i) got.push_back(lines[i].Str());
    return got;
}

class PtyEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Profile::SetPath(::testing::TempDir() + "irlearner-e2e-no-profile.ini");
        ASSERT_TRUE(m_library.IsLoaded()) << CLoadedLibrary::LastError();
    }
    void TearDown() override
    {
        ::unsetenv(m_strVariable.c_str());
        Profile::SetPath("");
    }
    // The model on a new pty, named as port kPort.
    void Attach(CPtyLine& line)
    {
        ASSERT_TRUE(line.Start());
        ::setenv(m_strVariable.c_str(), line.SlavePath().c_str(), 1);
    }
    // The device has taken what the host sent once its rate matches this.
    static bool DeviceBaudBecomes(CPtyLine& line, int baud)
    {
        // Polls because the device takes the bytes in real time, after the host's call may have
        // returned. 200 tries 5 ms apart give it about a second before the test fails.
        for (int i = 0; i < 200; ++i) {
            if (line.WithDevice([](CDeviceModel& model) { return model.DeviceBaud(); }) == baud) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // Loaded when the fixture is built and unloaded after TearDown. A learner local to a test body
    // is destroyed earlier, while the library code its destructor runs is still mapped.
    CLoadedLibrary m_library;
    // For port 5 this gives IRLEARNER_COM5. TearDown removes it so that the next test does not
    // inherit a stale pty path.
    std::string m_strVariable = "IRLEARNER_COM" + std::to_string(kPort);
};

TEST_F(PtyEndToEndTest, FindsATypeTwoDeviceAtTheFastRateReadsItsVersionAndCloses)
{
    CDeviceModel device(2);
    // The line refers to the device and the learner talks over the line, so they are declared in
    // this order and destroyed in reverse.
    CPtyLine line(device);
    Attach(line);
    CLibraryLearner learner(m_library);
    ASSERT_TRUE(learner.IsUsable());

    ASSERT_EQ(learner.OpenPort(kPort), 100);
    EXPECT_EQ(learner->m_prefs.nHardwareType, 2);
    EXPECT_TRUE(DeviceBaudBecomes(line, 38400));

    CStringArray lines;
    learner.GetHardwareVersion(&lines, 2);
    EXPECT_EQ(learner->m_nLastError, 100);
    EXPECT_EQ(Lines(lines), line.WithDevice([](CDeviceModel& model) { return model.VersionLines(); }));
    EXPECT_EQ(lines.GetSize(), 3);

    learner.ClosePort();
    // Closing has to bring the device back to the start rate, where the next OpenPort looks for it
    // first.
    EXPECT_TRUE(DeviceBaudBecomes(line, 19200));
    EXPECT_EQ(vptReadChar(), VPT_FAULT); // closed
}

TEST_F(PtyEndToEndTest, FindsATypeOneDeviceAtTheStartRate)
{
    CDeviceModel device(1);
    CPtyLine line(device);
    Attach(line);
    CLibraryLearner learner(m_library);
    ASSERT_TRUE(learner.IsUsable());

    ASSERT_EQ(learner.OpenPort(kPort), 100);
    EXPECT_EQ(learner->m_prefs.nHardwareType, 1);
    CStringArray lines;
    learner.GetHardwareVersion(&lines, 1);
    EXPECT_EQ(Lines(lines), (std::vector<std::string>{"DAVOK"}));
    learner.ClosePort();
    // One escape is all the device may have received: for type 1, neither reading the version nor
    // closing adds anything to the line.
    EXPECT_EQ(line.WithDevice([](CDeviceModel& model) { return model.Received(); }), "\x1B");
}

TEST_F(PtyEndToEndTest, NoDeviceWhereNothingAnswers)
{
    CTestPty pty(kPort);
    ASSERT_TRUE(pty.IsOpen());
    CLibraryLearner learner(m_library);
    ASSERT_TRUE(learner.IsUsable());

    // 0 means the port opened but nothing answered, unlike 101 for a port that cannot be opened.
    EXPECT_EQ(learner.OpenPort(kPort), 0);
    EXPECT_EQ(learner->m_nLastError, 0);
    EXPECT_EQ(learner->m_prefs.nHardwareType, 0);
    EXPECT_EQ(vptReadChar(), VPT_FAULT); // closed again
    // clang-format off
    EXPECT_EQ(pty.Receive(), "\x1B" "\x1B\rB0\r");
    // clang-format on
}

TEST_F(PtyEndToEndTest, ADeviceLeftAtTheFastRateIsFoundAgain)
{
    CDeviceModel device(2);
    CPtyLine line(device);
    Attach(line);
    {
        CLibraryLearner first(m_library);
        ASSERT_EQ(first.OpenPort(kPort), 100);
        ASSERT_TRUE(DeviceBaudBecomes(line, 38400));
        // Closes only the host's end, so the device hears nothing and stays at 38400.
        vptClosePort(); // the host went away without ClosePort
        first->m_prefs.nHardwareType = 0;
    }
    CLibraryLearner learner(m_library);
    // The first attempt fails but still moves the device back to 19200, and so the second one
    // finds it. Waiting for the rate in between keeps the retry from overtaking the change.
    EXPECT_EQ(learner.OpenPort(kPort), 0);
    EXPECT_TRUE(DeviceBaudBecomes(line, 19200));
    EXPECT_EQ(learner.OpenPort(kPort), 100);
    EXPECT_EQ(learner->m_prefs.nHardwareType, 2);
    learner.ClosePort();
}

TEST_F(PtyEndToEndTest, AnAdapterUnpluggedMidReadEndsTheReadWithAStatus)
{
    CDeviceModel device(2);
    CPtyLine line(device);
    Attach(line);
    CLibraryLearner learner(m_library);
    ASSERT_EQ(learner.OpenPort(kPort), 100);
    line.Unplug();

    CStringArray lines;
    learner.GetHardwareVersion(&lines, 2);
    // The version read must end with status 102 and no lines, rather than wait for a device that
    // is gone.
    EXPECT_EQ(learner->m_nLastError, 102);
    EXPECT_EQ(lines.GetSize(), 0);
    EXPECT_EQ(vptReadChar(), VPT_FAULT);
    learner.ClosePort();
    learner->m_prefs.nHardwareType = 0;
}

TEST_F(PtyEndToEndTest, APortPathThatDoesNotExistIsACommunicationsError)
{
    ::setenv(m_strVariable.c_str(), "/nonexistent/ttyIR5", 1);
    CLibraryLearner learner(m_library);
    ASSERT_TRUE(learner.IsUsable());
    // A nonzero type set beforehand shows that a failed open leaves it alone.
    learner->m_prefs.nHardwareType = 1;
    EXPECT_EQ(learner.OpenPort(kPort), 101);
    EXPECT_EQ(learner->m_prefs.nHardwareType, 1); // unchanged
    EXPECT_EQ(vptReadChar(), VPT_FAULT);
    learner->m_prefs.nHardwareType = 0;
}

} // namespace
