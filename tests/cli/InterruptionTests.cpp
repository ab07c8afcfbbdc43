// The command when a run is cut short: the learner unplugged while learn
// waits, the terminal closed (SIGHUP) while send transmits or learn waits, a
// run killed halfway that leaves the learner at the fast rate with bytes on
// the line, and `stop` for a learner left transmitting.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "tests/cli/CliFixture.h"

namespace {

class Interruption : public CCliTest {};

constexpr const char* kCode = "0000 006D 0000 0001 0155 0E47\n";

TEST_F(Interruption, LearnEndsWhenTheLearnerGoesAway)
{
    std::unique_ptr<CSimProcess> sim = StartSim(2, "nec", nullptr); // nobody presses the key
    CChildProcess learn;
    ASSERT_TRUE(learn.Start(Command({"--port", sim->Path(), "learn"}), Options()));
    ASSERT_TRUE(learn.WaitForErr("waiting for a signal", 10000)) << learn.Err();
    sim.reset(); // the pseudo-terminal's master closes: the line hangs up
    const CChildResult result = learn.Wait(10000);
    ASSERT_FALSE(result.bTimedOut) << "learn kept waiting on a line that hung up";
    EXPECT_EQ(result.nExit, 1);
    EXPECT_NE(result.strErr.find("the learner went away (port closed or adapter unplugged)"), std::string::npos)
        << result.strErr;
}

// A send watches the line while the learner transmits, as learn does while
// it waits: unplugged, it ends at once, not when its time is up.
TEST_F(Interruption, SendEndsWhenTheLearnerGoesAway)
{
    WriteText(Dir().File("code.hex"), kCode);
    std::unique_ptr<CSimProcess> sim = StartSim(2, "nec", nullptr);
    CChildProcess send;
    ASSERT_TRUE(send.Start(Command({"--port", sim->Path(), "send", "code.hex", "--seconds", "60"}), Options()));
    ASSERT_TRUE(sim->WaitFor("sending frame"));
    ASSERT_TRUE(send.WaitForErr("sending: ", 10000)) << send.Err();
    sim.reset();
    const CChildResult result = send.Wait(5000);
    ASSERT_FALSE(result.bTimedOut) << "send kept sending on a line that hung up";
    EXPECT_EQ(result.nExit, 1);
    EXPECT_NE(result.strErr.find("the learner went away (port closed or adapter unplugged)"), std::string::npos)
        << result.strErr;
}

// A closed terminal is a request to stop, as Ctrl-C and SIGTERM are: the
// transmission is stopped, the capture cancelled, and the run ends as cancelled.
TEST_F(Interruption, SignalsStopTheTransmissionAndCancelTheCapture)
{
    WriteText(Dir().File("code.hex"), kCode);
    for (int signal : {SIGHUP, SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        const std::unique_ptr<CSimProcess> sim = StartSim(2, "nec", nullptr);
        CChildProcess send;
        ASSERT_TRUE(send.Start(Command({"--port", sim->Path(), "send", "code.hex", "--seconds", "60"}), Options()));
        ASSERT_TRUE(sim->WaitFor("sending frame"));
        send.Signal(signal);
        CChildResult result = send.Wait(10000);
        EXPECT_EQ(result.nExit, 130) << result.strErr;
        EXPECT_TRUE(sim->WaitFor("stopped\n", 5000)) << sim->Report();

        const size_t from = sim->Report().size();
        CChildProcess learn;
        ASSERT_TRUE(learn.Start(Command({"--port", sim->Path(), "learn"}), Options()));
        ASSERT_TRUE(sim->WaitFor("\narmed\n", 10000, from)) << sim->Report();
        ASSERT_TRUE(learn.WaitForErr("waiting for a signal", 10000)) << learn.Err();
        learn.Signal(signal);
        result = learn.Wait(10000);
        EXPECT_EQ(result.nExit, 130) << result.strErr;
        EXPECT_TRUE(sim->WaitFor("disarmed\n", 5000, from)) << sim->Report();
    }
}

// A learn killed while the learner is armed leaves it at the fast rate, in
// its capture, with the killed run's bytes on the line; the next detect must
// find the learner at once.
TEST_F(Interruption, ARunKilledHalfwayDoesNotPoisonTheNext)
{
    const std::unique_ptr<CSimProcess> sim = StartSim(2, "nec", nullptr);
    CChildProcess first;
    ASSERT_TRUE(first.Start(Command({"--trace", "-", "--port", sim->Path(), "learn"}), Options()));
    ASSERT_TRUE(sim->WaitFor("\narmed\n", 10000)) << sim->Report();
    first.Signal(SIGKILL);
    first.Wait(5000);
    ASSERT_EQ(sim->Report().find("line rate 19200"), std::string::npos) << sim->Report();

    const CChildResult next = Run({"--port", sim->Path(), "detect"});
    EXPECT_EQ(next.nExit, 0) << next.strErr;
    EXPECT_NE(next.strOut.find("learner type 2"), std::string::npos) << next.strOut;
    EXPECT_TRUE(sim->WaitFor("line rate 19200\n", 5000)) << sim->Report();
}

// A byte left on a line where no learner answers is no answer: an 'A'
// waiting in the terminal's input would otherwise be read as the type-1
// learner's reply to the escape byte.
TEST_F(Interruption, ALeftoverByteIsNoAnswer)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string path = ::ptsname(master);
    ASSERT_EQ(::write(master, "A>", 2), 2);
    const CChildResult result = Run({"--port", path, "detect"});
    ::close(master);
    EXPECT_EQ(result.nExit, 1) << result.strOut;
    EXPECT_NE(result.strErr.find("no learner answered on " + path), std::string::npos) << result.strErr;
}

// `irlearner --trace - detect 2>&1 | head -3`: the trace's pipe breaks early.
// The detection is finished (the learner back at the start rate), then the
// run ends as cancelled, and the next detect finds the learner.
TEST_F(Interruption, ABrokenPipeEndsTheRunCleanly)
{
    const std::unique_ptr<CSimProcess> sim = StartSim(2, "nec", nullptr);
    CChildProcess detect;
    ASSERT_TRUE(detect.Start(Command({"--trace", "-", "--port", sim->Path(), "detect"}), Options()));
    ASSERT_TRUE(detect.WaitForErr("tx 1B", 10000)) << detect.Err();
    detect.CloseError();
    const CChildResult result = detect.Wait(10000);
    EXPECT_EQ(result.nSignal, 0);
    EXPECT_EQ(result.nExit, 130);
    EXPECT_TRUE(sim->WaitFor("line rate 19200\n", 5000)) << sim->Report();
    EXPECT_EQ(Run({"--port", sim->Path(), "detect"}).nExit, 0);
}

TEST_F(Interruption, StopEndsATransmissionAKilledSendLeft)
{
    WriteText(Dir().File("code.hex"), kCode);
    const std::unique_ptr<CSimProcess> sim = StartSim(2, "nec", nullptr);
    CChildProcess send;
    ASSERT_TRUE(send.Start(Command({"--port", sim->Path(), "send", "code.hex", "--seconds", "60"}), Options()));
    ASSERT_TRUE(sim->WaitFor("sending frame"));
    send.Signal(SIGKILL);
    send.Wait(5000);
    EXPECT_EQ(sim->Report().find("stopped"), std::string::npos);
    const CChildResult result = Run({"--port", sim->Path(), "stop"});
    EXPECT_EQ(result.nExit, 0) << result.strErr;
    EXPECT_TRUE(sim->WaitFor("stopped\n", 5000)) << sim->Report();
}

} // namespace
