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
        {"a trace into a folder", {"--trace", ".", "detect", "--port", "/dev/null"}, "--trace: cannot write ."},
        {"a trace into a missing folder",
         {"--trace", "missing/dir/f", "detect", "--port", "/dev/null"},
         "--trace: cannot write missing/dir/f"},
        {"the plot over the code", {"learn", "-o", "key.svg", "--plot", "./key.svg"}, "name the same file"},
        {"a plot that is no SVG", {"learn", "--plot", "key.png"}, "name a .svg file"},
        {"a negative port", {"detect", "--port", "-1"}, "port -1 is not a port number"},
        {"two ways to end a send", {"send", "-", "--once", "--seconds", "1"}, "exclude each other"},
        {"a count that is no number", {"send", "-", "--count", "many"}, "--count takes a number"},
        {"a scan of one port", {"detect", "--scan", "-p", "3"}, "--scan tries every port"},
        {"stop with no port", {"stop"}, "--port N"},
        {"a global option after the command, misspelt", {"detect", "--prot", "3"}, "unknown option --prot"},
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

    // A reset keeps the port the learner is plugged into, and says so.
    result = Run({"prefs", "reset"});
    ASSERT_EQ(result.nExit, 0) << result.strErr;
    EXPECT_NE(result.strOut.find("SampleRate=2\nSignalOptimization=0\nSampleLength=2\nComPort=7\n"), std::string::npos)
        << result.strOut;
    EXPECT_NE(result.strErr.find("ComPort kept (7)"), std::string::npos) << result.strErr;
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

// Exit 1 is any failure, whatever the command: a port, a file or the
// learner; 2 stays for usage.
TEST_F(CommandLine, EveryFailureExitsOne)
{
    WriteText(Dir().File("big.hex"), std::string(20 << 20, '0'));
    WriteText(Dir().File("bad.hex"), "0000 006D");
    struct Row {
        const char* name;
        std::vector<std::string> args;
        const char* errorPart;
    };
    const Row rows[] = {
        {"detect on a port that is not there", {"-p", "/dev/no-such-tty", "detect"}, "no such port"},
        {"learn on a port that is not there", {"learn", "-p", "/dev/no-such-tty"}, "no such port"},
        {"send of a missing file", {"send", "missing.hex", "-p", "/dev/no-such-tty"}, "cannot read missing.hex"},
        {"upgrade of an oversized file", {"upgrade", "big.hex", "-p", "/dev/no-such-tty"}, "too large"},
        {"send of a malformed code", {"send", "bad.hex", "-p", "/dev/no-such-tty"}, "bad.hex"},
        {"send on a port that is not there", {"send", "-", "-p", "/dev/no-such-tty"}, "no such port"},
        {"stop on a port that is not there", {"stop", "-p", "/dev/no-such-tty"}, "no such port"},
        {"upgrade of a missing file", {"upgrade", "missing.s19", "-p", "/dev/no-such-tty"}, "cannot read"},
        {"sim of a signal file that is not there", {"sim", "--signal", "./missing.sig"}, "missing.sig"},
        {"prefs in a profile that cannot be written",
         {"--profile", "/proc/irlearner.ini", "prefs", "set", "ComPort=1"},
         "cannot write the profile"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CChildResult result = Run(row.args, "0000 006D 0000 0001 0155 0E47\n");
        EXPECT_EQ(result.nExit, 1) << result.strErr;
        EXPECT_NE(result.strErr.find(row.errorPart), std::string::npos) << result.strErr;
    }
}

TEST_F(CommandLine, PortNamesAreTriedAsGivenThenUnderDev)
{
    WriteText(Dir().File("regular.txt"), "not a port\n");
    const std::unique_ptr<CSimProcess> sim = StartSim(2, "nec");
    ASSERT_EQ(sim->Path().rfind("/dev/", 0), 0u);
    struct Row {
        const char* name;
        std::string port;
        int exit;
        std::string part;
    };
    const Row rows[] = {
        {"a regular file in the current folder", "regular.txt", 1, "cannot open regular.txt (permissions, or not a "},
        {"a name under /dev with a folder", sim->Path().substr(5), 0, "learner type 2 on " + sim->Path()},
        {"a name found nowhere", "nothere", 1, "no such port: tried nothere, /dev/nothere"},
        {"COM and a number", "COM0", 2, "not a port number"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CChildResult result = Run({"detect", "--port", row.port});
        EXPECT_EQ(result.nExit, row.exit) << result.strErr;
        EXPECT_NE((result.strOut + result.strErr).find(row.part), std::string::npos) << result.strOut << result.strErr;
    }
}

TEST_F(CommandLine, GlobalOptionsGoBeforeOrAfterTheCommandAndHaveShortForms)
{
    const std::unique_ptr<CSimProcess> sim = StartSim(2, "nec");
    const std::vector<std::vector<std::string>> forms = {
        {"--port", sim->Path(), "detect"},
        {"detect", "--port", sim->Path()},
        {"detect", "-p", sim->Path(), "-q"},
        {"-q", "-p", sim->Path(), "detect"},
    };
    for (const std::vector<std::string>& args : forms) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const CChildResult result = Run(args);
        EXPECT_EQ(result.nExit, 0) << result.strErr;
        EXPECT_NE(result.strOut.find("learner type 2"), std::string::npos) << result.strOut;
    }
    EXPECT_EQ(Run({"-q", "detect", "-p", sim->Path()}).strErr, "");
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"-V"}, {"--version"}, {"detect", "--version"}}) {
        const CChildResult result = Run(args);
        EXPECT_EQ(result.nExit, 0);
        EXPECT_EQ(result.strOut.rfind("irlearner ", 0), 0u) << result.strOut;
    }
}

// The profile as a person may have left it: values out of range, a value
// that is no number, lines that are no INI at all.
TEST_F(CommandLine, ProfileValuesOutOfRangeAreMarkedAndRefused)
{
    WriteText(ProfilePath(), "[IR Learner]\nSampleRate=2\nSignalOptimization=7\nSampleLength=999\nComPort=x\n"
                             "garbage here\n");
    CChildResult result = Run({"prefs", "show"});
    EXPECT_EQ(result.nExit, 0) << result.strErr;
    // The fix names the profile given with --profile, or it would change another one.
    const std::string prefsSet = "`irlearner --profile " + ProfilePath() + " prefs set ";
    EXPECT_NE(result.strOut.find("SignalOptimization=7   # line 3: out of range: takes 0 (on) or 1 (off); " + prefsSet +
                                 "SignalOptimization=0`"),
              std::string::npos)
        << result.strOut;
    EXPECT_NE(result.strOut.find("SampleLength=999   # line 4: out of range"), std::string::npos) << result.strOut;
    EXPECT_NE(result.strOut.find("ComPort=0   # line 5: not a whole number: read as 0"), std::string::npos)
        << result.strOut;
    EXPECT_NE(result.strOut.find("# line 6 'garbage here': not a section, key or comment"), std::string::npos)
        << result.strOut;
    EXPECT_EQ(result.strOut.find("SampleRate=2   #"), std::string::npos) << result.strOut;

    // A command that uses the learner refuses what the learner would send.
    result = Run({"detect", "--port", "/dev/null"});
    EXPECT_EQ(result.nExit, 1);
    EXPECT_NE(result.strErr.find("line 4 'SampleLength=999' is out of range: takes a number from 1 to 255; " +
                                 prefsSet + "SampleLength=2`"),
              std::string::npos)
        << result.strErr;

    // A binary profile reads as defaults, the optimisation off: said, not silent.
    WriteText(ProfilePath(), std::string("\x7f"
                                         "ELF\x02\x01\x01\x00\x00\n\x03\x00",
                                         12));
    result = Run({"prefs", "show"});
    EXPECT_NE(result.strOut.find("# line 1 '?ELF"), std::string::npos) << result.strOut;
    result = Run({"detect", "--port", "/dev/no-such-tty"});
    EXPECT_NE(result.strErr.find("line(s) the learner cannot read"), std::string::npos) << result.strErr;
    EXPECT_NE(result.strErr.find("signal optimisation is off"), std::string::npos) << result.strErr;

    // A port number is named as --port names it.
    ASSERT_EQ(Run({"prefs", "reset"}).nExit, 0);
    result = Run({"prefs", "set", "ComPort=COM3"});
    EXPECT_EQ(result.nExit, 0) << result.strErr;
    EXPECT_NE(result.strOut.find("ComPort=3\n"), std::string::npos) << result.strOut;

    // A profile that cannot be created is an error like any other.
    result = Run({"--profile", "/proc/irlearner/p.ini", "detect", "--port", "/dev/no-such-tty"});
    EXPECT_NE(result.strErr.find("irlearner: cannot create the profile"), std::string::npos) << result.strErr;
}

// The scan tries the ports the environment names before the devices under
// /dev; a port another program holds is reported and left alone.
TEST_F(CommandLine, ScanListsWhereALearnerAnswers)
{
    const std::unique_ptr<CSimProcess> sim = StartSim(1, "nec");
    const std::unique_ptr<CSimProcess> held = StartSim(2, "nec");
    const int fd = ::open(held->Path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    CChildOptions options = Options();
    options.env = {"IRLEARNER_COM7=" + sim->Path(), "IRLEARNER_COM8=" + held->Path()};
    const CChildResult result = RunChild(Command({"detect", "--scan"}), options, 120000);
    ::close(fd);
    EXPECT_EQ(result.nExit, 0) << result.strErr;
    EXPECT_NE(result.strOut.find("learner type 1 on " + sim->Path()), std::string::npos) << result.strOut;
    EXPECT_NE(result.strErr.find(held->Path() + ": port busy"), std::string::npos) << result.strErr;
    EXPECT_EQ(held->Report().find("line rate"), std::string::npos) << held->Report();
}

} // namespace
