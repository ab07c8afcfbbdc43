// mode2 text as LIRC's mode2 saves it (its banner, a driver's longest space,
// a carrier line, a timeout) through each command that reads it: decode's
// signals, show's keys and send's code come from the same reader.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/cli/CliFixture.h"

namespace {

class Mode2Input : public CCliTest {
protected:
    // NEC1 D=4 F=8 as our mode2 writer puts it: one frame, its gap under 100 ms.
    std::string NecFrame()
    {
        const CChildResult pronto = Run({"encode", "--format", "pronto", "NEC1", "D=4", "F=8"});
        const CChildResult mode2 = Run({"convert", "-", "--to", "mode2"}, pronto.strOut);
        EXPECT_EQ(pronto.nExit + mode2.nExit, 0) << pronto.strErr << mode2.strErr;
        return mode2.strOut;
    }
    static size_t Lines(const std::string& text) { return size_t(std::count(text.begin(), text.end(), '\n')); }

    static constexpr const char* kBanner = "Using driver default on device /dev/lirc0\nTrying device: /dev/lirc0\n";
};

TEST_F(Mode2Input, DecodeSkipsTheBannerAndTheSignalAFaultyLineIsIn)
{
    const std::string nec = NecFrame();
    const std::string faulty = "pulse 9000\nspace 0\npulse 560\n";
    WriteText(Dir().File("cap.mode2"),
              std::string(kBanner) + "space 16777215\n" + nec + "space 120000\n" + faulty + "timeout 125000\n" + nec);
    const CChildResult result = Run({"decode", Dir().File("cap.mode2")});
    EXPECT_EQ(result.nExit, 1) << result.strErr;
    EXPECT_EQ(result.strOut.rfind("line 4: NEC1 D=4 F=8", 0), 0u) << result.strOut;
    const size_t second = 4 + Lines(nec) + 1 + Lines(faulty) + 1;
    EXPECT_NE(result.strOut.find("\nline " + std::to_string(second) + ": NEC1 D=4 F=8"), std::string::npos)
        << result.strOut;
    EXPECT_EQ(Lines(result.strOut), 2u) << result.strOut;
    const size_t zero = 4 + Lines(nec) + 2;
    EXPECT_NE(result.strErr.find(Dir().File("cap.mode2") + ": line " + std::to_string(zero) +
                                 ": '0' is not a duration in microseconds (1 or more); the signal it is in is skipped"),
              std::string::npos)
        << result.strErr;
    EXPECT_EQ(result.strErr.find("not a signal"), std::string::npos) << result.strErr; // the banner
}

TEST_F(Mode2Input, ShowReadsAKeyWholeWithItsCarrierAndRefusesAFaultyOne)
{
    const std::string nec = NecFrame();
    // A key held down: the frame again after 150 ms, still one key.
    const std::string capture =
        std::string(kBanner) + "space 16777215\ncarrier 36000\n" + nec + "space 150000\n" + nec + "timeout 125000\n";
    const CChildResult shown = Run({"show", "-"}, capture);
    ASSERT_EQ(shown.nExit, 0) << shown.strErr;
    EXPECT_NE(shown.strOut.find("1 key(s)"), std::string::npos) << shown.strOut;
    EXPECT_NE(shown.strOut.find("code: NEC1 D=4 F=8"), std::string::npos) << shown.strOut;
    EXPECT_NE(shown.strOut.find("carrier 36000 Hz"), std::string::npos) << shown.strOut;
    EXPECT_NE(shown.strOut.find("intro  (" + std::to_string(2 * Lines(nec)) + "): +9"), std::string::npos)
        << shown.strOut;

    const CChildResult refused = Run({"show", "-"}, "# power\n" + nec + "# mute\npulse 900\nspace 0\n");
    EXPECT_EQ(refused.nExit, 1);
    EXPECT_NE(refused.strErr.find("mode2 ('pulse N' / 'space N' lines): line " + std::to_string(Lines(nec) + 4) +
                                  ": '0' is not a duration in microseconds (1 or more)"),
              std::string::npos)
        << refused.strErr;
}

TEST_F(Mode2Input, SendTakesACaptureFromStandardInput)
{
    const std::unique_ptr<CSimProcess> sim = StartSim(2, "nec");
    const std::string capture = std::string(kBanner) + "space 16777215\n" + NecFrame() + "timeout 125000\n";
    const size_t before = sim->Report().size();
    const CChildResult result = Run({"--port", sim->Path(), "send", "--once", "-"}, capture);
    ASSERT_EQ(result.nExit, 0) << result.strErr;
    EXPECT_NE(result.strErr.find("read standard input as mode2"), std::string::npos) << result.strErr;
    ASSERT_TRUE(sim->WaitFor("stopped\n", 10000, before)) << sim->Report();
    EXPECT_NE(sim->Report().find("sending frame: ", before), std::string::npos) << sim->Report().substr(before);
}

} // namespace
