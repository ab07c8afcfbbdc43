// irlearner upgrade with its progress against `irlearner sim`, the refusal
// on the type-1 learner and for a missing file, and `irlearner demo` from
// start to end.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/cli/CliFixture.h"

namespace {

class UpgradeDemo : public CCliTest {};

// Records with line ends of CR LF, as the learner's check wants them.
std::string Firmware(int dataRecords)
{
    std::string text = "S00600004844521B\r\n";
    for (int i = 0; i < dataRecords; ++i) text += "S1130000285F245F2212226A000424290008237C2A\r\n";
    return text + "S9030000FC\r\n";
}

TEST_F(UpgradeDemo, UpgradeShowsProgressAndTheDevicesVerdict)
{
    const std::unique_ptr<CSimProcess> sim = StartSim(2, "nec");
    WriteText(Dir().File("fw.s19"), Firmware(8));
    const CChildResult result = Run({"--port", sim->Path(), "upgrade", "fw.s19"}, "", 60000);
    ASSERT_EQ(result.nExit, 0) << result.strErr;
    EXPECT_NE(result.strErr.find("upgrading: 10%\n"), std::string::npos) << result.strErr;
    EXPECT_NE(result.strErr.find("upgrading: 100%\n"), std::string::npos) << result.strErr;
    EXPECT_EQ(result.strOut.rfind("firmware upgraded: Success\n", 0), 0u) << result.strOut;
    EXPECT_TRUE(sim->WaitFor("firmware upload: 10 lines, verdict G\n")) << sim->Report();
}

TEST_F(UpgradeDemo, UpgradeRefusals)
{
    struct Row {
        const char* name;
        int type;
        const char* file;
        const char* errorPart;
    };
    static constexpr Row rows[] = {
        {"the type-1 learner takes no upload", 1, "fw.s19", "status 112"},
        {"a missing file is said before the port is touched", 2, "missing.s19", "cannot read missing.s19"},
        {"a file that fails the check", 2, "bad.s19", "status 114"},
    };
    WriteText(Dir().File("fw.s19"), Firmware(1));
    WriteText(Dir().File("bad.s19"), "S1130000285F245F2212226A000424290008237C2A\nS9030000FC\n");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::unique_ptr<CSimProcess> sim = StartSim(row.type, "nec");
        const CChildResult result = Run({"--port", sim->Path(), "upgrade", row.file}, "", 60000);
        EXPECT_EQ(result.nExit, 1);
        EXPECT_NE(result.strErr.find(row.errorPart), std::string::npos) << result.strErr;
        EXPECT_EQ(sim->Report().find("firmware upload"), std::string::npos);
    }
}

TEST_F(UpgradeDemo, DemoRunsTheWholeJobAndWritesThePlot)
{
    CChildOptions options = Options();
    const CChildResult result = RunChild(Command({"demo"}), options, 60000);
    ASSERT_EQ(result.nExit, 0) << result.strOut << result.strErr;
    for (const char* part :
         {"== detect", "learner type 2", "== learn a held key", "carrier:      38.1 kHz (code 105)",
          "pronto:\n0000 006D 0022 0002 ", "the learner sends the learned code", "stopped", "demo.svg"}) {
        SCOPED_TRACE(part);
        EXPECT_NE(result.strOut.find(part), std::string::npos) << result.strOut;
    }
    EXPECT_TRUE(std::filesystem::exists(Dir().File("demo.svg")));
    // The demo leaves the profile alone.
    EXPECT_FALSE(std::filesystem::exists(ProfilePath()));
}

} // namespace
