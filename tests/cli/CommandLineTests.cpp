// The command as a Unix tool: --help on every command, usage errors with
// exit 2, the preferences kept in the profile, and the port named by number,
// path or profile, with a clear error when it is busy or missing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "tests/cli/CliFixture.h"

namespace {

class CommandLine : public CCliTest {};

TEST_F(CommandLine, EveryCommandHasHelp)
{
    static constexpr const char* kCommands[] = {"detect", "learn", "send", "upgrade", "prefs", "sim", "demo"};
    for (const char* command : kCommands) {
        SCOPED_TRACE(command);
        const CChildResult result = Run({command, "--help"});
        EXPECT_EQ(result.nExit, 0);
        EXPECT_EQ(result.strOut.rfind(std::string("usage: irlearner"), 0), 0u) << result.strOut;
        EXPECT_NE(result.strOut.find(command), std::string::npos);
    }
    const CChildResult overview = Run({"--help"});
    EXPECT_EQ(overview.nExit, 0);
    EXPECT_NE(overview.strOut.find("exit codes"), std::string::npos);
}

TEST_F(CommandLine, MisuseEndsWithExitTwoAndOneLine)
{
    struct Row {
        const char* name;
        std::vector<std::string> args;
        const char* errorPart;
    };
    const Row rows[] = {
        {"no command", {}, "usage: irlearner"},
        {"unknown command", {"frobnicate"}, "unknown command 'frobnicate'"},
        {"unknown option", {"learn", "--colour"}, "unknown option --colour"},
        {"option without its value", {"learn", "--format"}, "--format needs a value"},
        {"bad format", {"learn", "--format", "xml"}, "text, json or pronto"},
        {"both answers", {"learn", "--single", "--continuous"}, "exclude each other"},
        {"no port anywhere", {"detect"}, "--port N"},
        {"send without a code", {"send"}, "name one code file"},
        {"frame byte out of range", {"send", "-", "--frame-byte", "256"}, "0 to 255"},
        {"bad seconds", {"send", "-", "--seconds", "soon"}, "number of seconds"},
        {"sim of a third type", {"sim", "--type", "3"}, "1 or 2"},
        {"sim of an unknown signal", {"sim", "--signal", "nope"}, "no built-in signal 'nope'"},
        {"a garbage preference", {"prefs", "set", "SampleRate=fast"}, "SampleRate takes 1, 2 or 3, not 'fast'"},
        {"an unknown preference", {"prefs", "set", "Colour=3"}, "unknown key 'Colour'"},
        {"a path as ComPort", {"prefs", "set", "ComPort=/dev/ttyUSB0"}, "--port PATH"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CChildResult result = Run(row.args);
        EXPECT_EQ(result.nExit, 2);
        EXPECT_NE(result.strErr.find(row.errorPart), std::string::npos) << result.strErr;
    }
}

TEST_F(CommandLine, PrefsSetShowAndReset)
{
    // A new profile holds the learner's own defaults: optimisation on.
    CChildResult result = Run({"prefs", "show"});
    ASSERT_EQ(result.nExit, 0) << result.strErr;
    EXPECT_NE(result.strOut.find("SampleRate=2\nSignalOptimization=0\nSampleLength=2\nComPort=0\n"), std::string::npos)
        << result.strOut;
    EXPECT_NE(ReadText(ProfilePath()).find("SignalOptimization=0"), std::string::npos);

    result = Run({"prefs", "set", "samplerate=3", "ComPort=7", "SignalOptimization=1"});
    ASSERT_EQ(result.nExit, 0) << result.strErr;
    result = Run({"prefs"});
    EXPECT_NE(result.strOut.find("SampleRate=3\nSignalOptimization=1\nSampleLength=2\nComPort=7\n"), std::string::npos)
        << result.strOut;

    // One bad value refuses the whole set: nothing is written.
    const std::string before = ReadText(ProfilePath());
    result = Run({"prefs", "set", "SampleLength=4", "SampleRate=0"});
    EXPECT_EQ(result.nExit, 2);
    EXPECT_EQ(ReadText(ProfilePath()), before);

    result = Run({"prefs", "reset"});
    ASSERT_EQ(result.nExit, 0) << result.strErr;
    EXPECT_NE(result.strOut.find("SampleRate=2\nSignalOptimization=0\nSampleLength=2\nComPort=0\n"), std::string::npos);
}

TEST_F(CommandLine, OtherSectionsOfTheProfileStay)
{
    WriteText(ProfilePath(), "; mine\n[Custom Frequencies]\nBand1=30000,31000,130\n");
    ASSERT_EQ(Run({"prefs", "set", "ComPort=2"}).nExit, 0);
    const std::string text = ReadText(ProfilePath());
    EXPECT_NE(text.find("; mine\n[Custom Frequencies]\nBand1=30000,31000,130\n"), std::string::npos) << text;
    EXPECT_NE(text.find("ComPort=2"), std::string::npos);
}

TEST_F(CommandLine, PortErrorsSayWhatIsWrong)
{
    const std::unique_ptr<CSimProcess> sim = StartSim(2, "nec");
    ASSERT_TRUE(sim->IsRunning());
    // Another program holds the port, as serial tools on Linux agree to.
    const int fd = ::open(sim->Path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    CChildResult result = Run({"--port", sim->Path(), "detect"});
    EXPECT_EQ(result.nExit, 1);
    EXPECT_NE(result.strErr.find("port busy"), std::string::npos) << result.strErr;
    ::close(fd);

    // A terminal where nothing answers the escape byte.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string silent = ::ptsname(master);
    result = Run({"--port", silent, "learn"});
    EXPECT_EQ(result.nExit, 1);
    EXPECT_NE(result.strErr.find("no learner answered on " + silent), std::string::npos) << result.strErr;
    ::close(master);

    result = Run({"--port", Dir().File("no-such-tty"), "detect"});
    EXPECT_EQ(result.nExit, 1);
    EXPECT_NE(result.strErr.find("no such port"), std::string::npos) << result.strErr;

    // Port 5 is whatever $IRLEARNER_COM5 names.
    CChildOptions options = Options();
    options.env = {"IRLEARNER_COM5=" + sim->Path()};
    result = RunChild(Command({"--port", "COM5", "detect"}), options);
    EXPECT_EQ(result.nExit, 0) << result.strErr;
    EXPECT_NE(result.strOut.find("learner type 2 on port 5 (" + sim->Path() + ")"), std::string::npos) << result.strOut;

    // The profile's ComPort stands in for --port.
    ASSERT_EQ(Run({"prefs", "set", "ComPort=5"}).nExit, 0);
    result = RunChild(Command({"detect"}), options);
    EXPECT_EQ(result.nExit, 0) << result.strErr;
}

} // namespace
