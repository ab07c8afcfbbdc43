// The line trace: every byte sent and received and every open and close,
// written where IRLEARNER_TRACE or the host says.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/SerialPort.h"
#include "tests/platform/TempProfile.h"
#include "tests/platform/TestPty.h"

// Checks the text log of serial traffic by making port calls and comparing the log file with the
// expected text. The trace target is process-wide, so the tests that set it point it away from
// their file before they read that file. The environment variable is tested by starting this same
// test program again as a child, which has the variable in place before its first port call.
extern char** environ;

namespace {

// The expected text shows the grouping: bytes in one direction share a line until the direction
// changes or the port closes. Printable bytes carry their character, others just the hex value, so
// "hi\r" gives 68'h' 69'i' 0D.
TEST(SerialTraceTest, RecordsBytesOneLinePerDirectionAndTheLineEvents)
{
    CTestPty pty(9);
    ASSERT_TRUE(pty.IsOpen());
    CTempDir dir;
    SetSerialTrace(dir.File("trace.txt"));
    ASSERT_EQ(vptOpenPort(9, 19200, 'N', 8, 2, 0, 1), 0);
    vptSendString("hi\r");
    pty.Send(std::string("ok\x1B", 3));
    std::string got;
    // Negative results are not bytes and are skipped. The limit of 2000 polls turns a lost byte
    // into a failed comparison instead of an endless loop.
    for (int i = 0; i < 2000 && got.size() < 3; ++i)
        if (const int ch = vptReadChar(); ch >= 0) got += static_cast<char>(ch);
    EXPECT_EQ(got, "ok\x1B");
    vptClosePort();
    // An open that fails leaves its line in the trace too, with the reason at its end.
    vptOpenPort(0, 38400, 'N', 8, 2, 0, 1);
    SetSerialTrace("");
    vptSendString("not traced");

    EXPECT_EQ(ReadText(dir.File("trace.txt")), "-- open port 9 at 19200 baud: open\n"
                                               "tx 68'h' 69'i' 0D\n"
                                               "rx 6F'o' 6B'k' 1B\n"
                                               "-- close\n"
                                               "-- open port 0 at 38400 baud: no such port\n");
}

TEST(SerialTraceTest, SixteenBytesALine)
{
    CTempDir dir;
    SetSerialTrace(dir.File("trace.txt"));
    // 0 to 9 and A to F make 16 bytes, so G is the seventeenth and starts a second tx line.
    vptSendString("0123456789ABCDEFG"); // the port is closed: traced all the same
    SetSerialTrace("");
    const std::string trace = ReadText(dir.File("trace.txt"));
    EXPECT_EQ(trace.find("tx 30'0'"), 0u);
    EXPECT_NE(trace.find("46'F'\ntx 47'G'"), std::string::npos);
}

// Runs only in the child that the next test starts with IRLEARNER_TRACE set.
TEST(SerialTraceChild, DISABLED_TracesFromTheEnvironment)
{
    // Covers a run that enables disabled tests without coming from the parent test.
    if (!std::getenv("IRLEARNER_TRACE_CHILD")) GTEST_SKIP() << "runs as the child of TracesWhereTheEnvironmentSays";
    vptOpenPort(0, 19200, 'N', 8, 2, 0, 1);
    vptSendChar('Z');
    vptClosePort();
}

TEST(SerialTraceTest, TracesWhereTheEnvironmentSays)
{
    CTempDir dir;
    const std::string trace = dir.File("env-trace.txt");
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back("IRLEARNER_TRACE=" + trace);
    env.push_back("IRLEARNER_TRACE_CHILD=1");
    std::vector<char*> envp;
    // These pointers lead into the strings of env, so they are taken after its last push_back; a
    // growing vector may move its strings.
    for (auto& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe", filter = "--gtest_filter=SerialTraceChild.DISABLED_TracesFromTheEnvironment",
                disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Sends the child's standard output to /dev/null, which keeps its test report out of this one.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // The child must have ended before its trace is read, or the file could be incomplete.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadText(trace), "-- open port 0 at 19200 baud: no such port\ntx 5A'Z'\n-- close\n");
}

} // namespace
