// The command when a run is cut short: the learner unplugged while learn
// waits, the terminal closed (SIGHUP) while send transmits or learn waits, a
// run killed halfway that leaves the learner at the fast rate with bytes on
// the line, and `stop` for a learner left transmitting.
#include <gtest/gtest.h>

#include <csignal>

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

// A detect killed after it moved the learner to the fast rate leaves it
// there, with the answers to the killed run still on the line; the next
// detect must find the learner at once.
TEST_F(Interruption, ARunKilledHalfwayDoesNotPoisonTheNext)
{
    const std::unique_ptr<CSimProcess> sim = StartSim(2, "nec", nullptr);
    for (const char* killAt : {"line rate 38400\n", "armed\n"}) {
        SCOPED_TRACE(killAt);
        const size_t from = sim->Report().size();
        CChildProcess first;
        const std::string command = killAt == std::string("armed\n") ? "learn" : "detect";
        ASSERT_TRUE(first.Start(Command({"--trace", "-", "--port", sim->Path(), command}), Options()));
        ASSERT_TRUE(sim->WaitFor(killAt, 10000, from)) << sim->Report();
        first.Signal(SIGKILL);
        first.Wait(5000);
        // The learner is left at the fast rate, which the next run must undo.
        const std::string report = sim->Report().substr(from);
        const size_t slow = report.rfind("line rate 19200"), fast = report.rfind("line rate 38400");
        ASSERT_TRUE(fast != std::string::npos && (slow == std::string::npos || slow < fast)) << report;

        const CChildResult next = Run({"--port", sim->Path(), "detect"});
        EXPECT_EQ(next.nExit, 0) << next.strErr;
        EXPECT_NE(next.strOut.find("learner type 2"), std::string::npos) << next.strOut;
    }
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
