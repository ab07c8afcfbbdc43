// The command's exit rules and the messages a newcomer reads first: an
// output refused before the work starts is a usage error (2), a write that
// fails after it is a failure (1) that loses no learned key; numbers too
// large say so; an empty input says that it holds no signal; a repeat search
// that cut a capture is pointed out with what to do.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/cli/CliFixture.h"

namespace {

class ExitRules : public CCliTest {
protected:
    void SetUp() override
    {
        WriteText(Dir().File("c.json"), "{\"remote\": \"tv\", \"keys\": [{\"name\": \"power\", \"frequency_hz\": "
                                        "38000, \"intro_us\": [9000, 4500, 560, 1690, 560, 40000]}]}");
        WriteText(Dir().File("file.txt"), "");
        WriteText(Dir().File("empty.txt"), "");
        ASSERT_EQ(::mkdir(Dir().File("adir").c_str(), 0755), 0);
    }
};

struct CExitRow {
    const char* name;
    std::vector<std::string> args;
    int nExit;
    const char* pszSaid;              // in standard error
    const char* pszNotSaid = nullptr; // must not be in standard error
};

TEST_F(ExitRules, OutputsNumbersAndEmptyInputs)
{
    const CExitRow rows[] = {
        {"a directory is no output",
         {"convert", "c.json", "-o", "adir"},
         2,
         "cannot write adir: it is a directory",
         "name the output format"},
        {"a file where a folder should be",
         {"convert", "c.json", "-o", "file.txt/x.json"},
         2,
         "cannot write file.txt/x.json: file.txt is not a directory"},
        {"a folder that takes no file", {"convert", "c.json", "-o", "/proc/x.json"}, 2, "cannot write /proc/x.json"},
        {"a missing folder", {"convert", "c.json", "-o", "none/d/f.json"}, 2, "cannot write none/d/f.json"},
        {"a device whose write fails after the work",
         {"convert", "c.json", "--to", "json", "-o", "/dev/full"},
         1,
         "cannot write /dev/full"},
        {"analyze checks its output first",
         {"analyze", "c.json", "-o", "/proc/x.json"},
         2,
         "cannot write /proc/x.json"},
        {"an empty file holds no signal", {"decode", "empty.txt"}, 1, "empty.txt: no signal found"},
        {"a port number too large",
         {"--port", "99999999999999", "detect"},
         2,
         "port 99999999999999 is out of range (1 to 9999)"},
        {"a port number of 0", {"--port", "0", "detect"}, 2, "port 0 is not a port number (1 or more)"},
        {"a parameter too large",
         {"encode", "NEC1", "D=99999999999999999999999", "F=8"},
         2,
         "'D=99999999999999999999999' is out of range (it takes D:0..255"},
        {"a parameter that is no number", {"encode", "NEC1", "D=x", "F=8"}, 2, "'D=x' is not NAME=NUMBER"},
        {"an unknown protocol name, as encode has it", {"protocols", "NoSuch"}, 2, "no protocol named NoSuch"},
    };
    for (const CExitRow& row : rows) {
        SCOPED_TRACE(row.name);
        const CChildResult result = Run(row.args);
        EXPECT_EQ(result.nExit, row.nExit) << result.strErr;
        EXPECT_NE(result.strErr.find(row.pszSaid), std::string::npos) << result.strErr;
        if (row.pszNotSaid) {
            EXPECT_EQ(result.strErr.find(row.pszNotSaid), std::string::npos) << result.strErr;
        }
    }
}

// A profile that cannot be created leaves the learner with its own defaults,
// optimisation on: no note that says it is off.
TEST_F(ExitRules, AProfileThatCannotBeMadeLeavesTheLearnersDefaults)
{
    CChildOptions options = Options();
    options.env.insert(options.env.end(), {"IRLEARNER_PROFILE=", "XDG_CONFIG_HOME=/proc/no-such-folder"});
    const CChildResult result = RunChild({Cli(), "--port", "99999999999999", "detect"}, options);
    EXPECT_NE(result.strErr.find("cannot create the profile /proc/no-such-folder/irlearner/irlearner.ini"),
              std::string::npos)
        << result.strErr;
    EXPECT_NE(result.strErr.find("using the learner's defaults"), std::string::npos) << result.strErr;
    EXPECT_EQ(result.strErr.find("signal optimisation is off"), std::string::npos) << result.strErr;
}

// learn checks its output before it arms the learner; a write that fails
// after the capture shows the code on standard output, so the press is kept.
TEST_F(ExitRules, LearnKeepsThePressWhenItsOutputFails)
{
    const std::unique_ptr<CSimProcess> sim = StartSim(2, "nec");
    for (const char* refused : {"file.txt/x.hex", "/proc/x.hex", "adir"}) {
        SCOPED_TRACE(refused);
        const CChildResult result = Run({"--port", sim->Path(), "learn", "-o", refused});
        EXPECT_EQ(result.nExit, 2) << result.strErr;
        EXPECT_NE(result.strErr.find(std::string("cannot write ") + refused), std::string::npos) << result.strErr;
    }
    EXPECT_EQ(sim->Report().find("armed"), std::string::npos) << sim->Report();

    const CChildResult result = Run({"--port", sim->Path(), "learn", "--format", "pronto", "-o", "/dev/full"});
    EXPECT_EQ(result.nExit, 1) << result.strErr;
    EXPECT_NE(result.strErr.find("cannot write /dev/full"), std::string::npos) << result.strErr;
    EXPECT_NE(result.strErr.find("the code is on standard output instead"), std::string::npos) << result.strErr;
    EXPECT_EQ(result.strOut.rfind("0000 006D ", 0), 0u) << result.strOut;
}

// One short press of a frame with a run of equal pairs: the learner's
// repeat search takes part of the run as a repeat and leaves out the rest.
// The capture still decodes; the command says so and what to do.
TEST_F(ExitRules, LearnSaysWhenTheRepeatSearchCutACaptureThatDecodes)
{
    // A 32-bit frame at 38.5 kHz: header, address 7 twice, command 2 and its
    // complement, least significant bit first, ending at its last mark.
    std::string durations = "carrier=38462 duty=0.33\n4524 4524";
    for (unsigned byte : {7u, 7u, 2u, 0xFDu})
        for (int bit = 0; bit < 8; ++bit) durations += (byte >> bit & 1) ? " 572 1690" : " 572 572";
    WriteText(Dir().File("tap.txt"), durations + " 572\n");
    const std::unique_ptr<CSimProcess> sim = StartSim(2, Dir().File("tap.txt"));

    CChildResult result = Run({"--port", sim->Path(), "learn", "--format", "json"});
    ASSERT_EQ(result.nExit, 0) << result.strErr;
    const CJsonObject cut(result.strOut);
    ASSERT_LT(cut.Number("intro_pairs") + cut.Number("repeat_pairs"), 34) << result.strOut;
    EXPECT_NE(result.strErr.find("warning: the capture decodes as "), std::string::npos) << result.strErr;
    EXPECT_NE(result.strErr.find("but the learned code does not"), std::string::npos) << result.strErr;
    EXPECT_NE(result.strErr.find("--no-repeat"), std::string::npos) << result.strErr;

    result = Run({"--port", sim->Path(), "learn", "--format", "json", "--no-repeat"});
    ASSERT_EQ(result.nExit, 0) << result.strErr;
    EXPECT_EQ(CJsonObject(result.strOut).Number("intro_pairs"), 34);
    EXPECT_EQ(result.strErr.find("warning"), std::string::npos) << result.strErr;
}

} // namespace
