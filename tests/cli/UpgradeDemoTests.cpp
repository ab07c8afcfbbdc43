// irlearner upgrade with its progress against `irlearner sim`, the refusal
// on the type-1 learner and for a missing file, and `irlearner demo` from
// start to end.
#include <gtest/gtest.h>

#include <csignal>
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
        std::string content; // written to the file unless it is to be missing
        const char* errorPart;
    };
    const std::string good = Firmware(1);
    std::string badSum = good;
    badSum.replace(badSum.find("7C2A"), 4, "7C2B");
    const Row rows[] = {
        {"the type-1 learner takes no upload", 1, "fw.s19", good, "no learner of a suitable type"},
        {"a missing file is said before the port is touched", 2, "missing.s19", "", "cannot read missing.s19"},
        {"LF line ends", 2, "lf.s19", "S1130000285F245F2212226A000424290008237C2A\nS9030000FC\n",
         "line 1 does not end in CR LF"},
        {"a blank line", 2, "blank.s19", "\n", "holds no S-records"},
        {"no S-records at all", 2, "text.s19", "hello\r\n", "holds no S-records"},
        {"a record cut short", 2, "short.s19", "S00600004844521B\r\nS1130000285F\r\nS9030000FC\r\n",
         "line 2 'S1130000285F': the byte count says 19 bytes"},
        {"a wrong checksum", 2, "sum.s19", badSum, "line 2 'S1130000285F245F2212226A000424290008237C2B': its checksum"},
        {"no end record", 2, "open.s19", "S00600004844521B\r\n", "no S9 end record"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (!row.content.empty()) WriteText(Dir().File(row.file), row.content);
        const std::unique_ptr<CSimProcess> sim = StartSim(row.type, "nec");
        const CChildResult result = Run({"--port", sim->Path(), "upgrade", row.file}, "", 60000);
        EXPECT_EQ(result.nExit, 1);
        EXPECT_NE(result.strErr.find(row.errorPart), std::string::npos) << result.strErr;
        EXPECT_EQ(result.strErr.find("<Unknown>"), std::string::npos) << result.strErr;
        EXPECT_EQ(sim->Report().find("firmware upload"), std::string::npos);
        // The learner is detected before an upload is announced.
        EXPECT_EQ(result.strErr.find("uploading"), std::string::npos) << result.strErr;
    }
    // A file that fails the check never reaches the learner: no line rate
    // change, nothing sent.
    WriteText(Dir().File("empty.s19"), "");
    const std::unique_ptr<CSimProcess> sim = StartSim(2, "nec");
    const CChildResult result = Run({"--port", sim->Path(), "upgrade", "empty.s19"});
    EXPECT_EQ(result.nExit, 1);
    EXPECT_NE(result.strErr.find("the file is empty; nothing was sent"), std::string::npos) << result.strErr;
    EXPECT_EQ(sim->Report().find("line rate"), std::string::npos) << sim->Report();
}

// Interrupting an upload can leave the learner without firmware: the first
// Ctrl-C warns and the upload goes on to the learner's verdict; a second
// within 3 s stops it and says what state the learner may be in.
TEST_F(UpgradeDemo, CtrlCDuringAnUploadWarnsFirstAndStopsOnlyWhenRepeated)
{
    WriteText(Dir().File("fw.s19"), Firmware(60)); // 50 ms a line: about 3 s of upload
    for (const bool again : {false, true}) {
        SCOPED_TRACE(again ? "Ctrl-C twice" : "Ctrl-C once");
        const std::unique_ptr<CSimProcess> sim = StartSim(2, "nec");
        CChildProcess upgrade;
        ASSERT_TRUE(upgrade.Start(Command({"--port", sim->Path(), "upgrade", "fw.s19"}), Options()));
        ASSERT_TRUE(upgrade.WaitForErr("upgrading: 10%", 20000)) << upgrade.Err();
        upgrade.Signal(SIGINT);
        ASSERT_TRUE(upgrade.WaitForErr("the upload goes on", 5000)) << upgrade.Err();
        if (again) upgrade.Signal(SIGINT);
        const CChildResult result = upgrade.Wait(60000);
        if (!again) {
            EXPECT_EQ(result.nExit, 0) << result.strErr;
            EXPECT_NE(result.strOut.find("firmware upgraded: Success"), std::string::npos) << result.strOut;
            EXPECT_TRUE(sim->WaitFor("firmware upload: 62 lines, verdict G")) << sim->Report();
            continue;
        }
        EXPECT_EQ(result.nExit, 130);
        EXPECT_NE(result.strErr.find("upgrade stopped after"), std::string::npos) << result.strErr;
        EXPECT_NE(result.strErr.find("may have no working firmware"), std::string::npos) << result.strErr;
        EXPECT_EQ(sim->Report().find("verdict"), std::string::npos) << sim->Report();
        // The learner is left as warned, and is brought back by an upgrade.
        const CChildResult detect = Run({"--port", sim->Path(), "detect"});
        EXPECT_EQ(detect.nExit, 0) << detect.strErr;
        EXPECT_NE(detect.strOut.find("upgrade needed"), std::string::npos) << detect.strOut;
        for (const char* command : {"learn", "stop"}) {
            SCOPED_TRACE(command);
            const CChildResult refused = Run({"--port", sim->Path(), command});
            EXPECT_EQ(refused.nExit, 1);
            EXPECT_NE(refused.strErr.find("its firmware is missing (an upgrade was cut off); run `irlearner upgrade"),
                      std::string::npos)
                << refused.strErr;
        }
        WriteText(Dir().File("short.s19"), Firmware(2));
        const CChildResult upgraded = Run({"--port", sim->Path(), "upgrade", "short.s19"}, "", 60000);
        EXPECT_EQ(upgraded.nExit, 0) << upgraded.strErr;
        EXPECT_TRUE(sim->WaitFor("firmware working again")) << sim->Report();
        const CChildResult learned = Run({"--port", sim->Path(), "learn"});
        EXPECT_EQ(learned.nExit, 0) << learned.strErr;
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

// `make demo` from a checkout: the plot goes where its last line says, and
// not into the checkout.
TEST_F(UpgradeDemo, MakeDemoWritesThePlotWhereItSays)
{
    const std::filesystem::path checkout = Dir().File("checkout");
    std::filesystem::create_directory(checkout);
    std::filesystem::copy_file(std::string(IRLEARNER_SOURCE_DIR) + "/Makefile", checkout / "Makefile");
    std::filesystem::create_directory_symlink(std::string(IRLEARNER_SOURCE_DIR) + "/scripts", checkout / "scripts");
    CChildOptions options = Options();
    options.strCwd = checkout.string();
    const CChildResult result = RunChild(
        {"/bin/sh", "-c", "exec make --no-print-directory demo BUILD=\"$0\"", IRLEARNER_BINARY_DIR}, options, 90000);
    ASSERT_EQ(result.nExit, 0) << result.strOut << result.strErr;
    const std::string said = "the plot of the learned signal is in ";
    const size_t at = result.strOut.rfind(said);
    ASSERT_NE(at, std::string::npos) << result.strOut;
    const std::string plot = result.strOut.substr(at + said.size(), result.strOut.find('\n', at) - at - said.size());
    EXPECT_TRUE(std::filesystem::is_regular_file(plot)) << plot;
    EXPECT_FALSE(std::filesystem::exists(checkout / "demo.svg"));
}

} // namespace
