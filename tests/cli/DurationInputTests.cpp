// Durations as `show` prints them (+mark -space), bare, wrapped or after a
// carrier line, read the same way by show, convert, send - and sim --signal;
// a Pronto protocol form read by decode as by show; and a signal file that
// is no signal refused without echoing its bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <utility>
#include <vector>

#include "tests/cli/CliFixture.h"

namespace {

class DurationInput : public CCliTest {};

// The intro line of `show` is what a user copies into a file.
TEST_F(DurationInput, ShowsOwnDurationsReadEverywhere)
{
    const CChildResult encoded = Run({"encode", "NEC1", "D=4", "F=8"});
    ASSERT_EQ(encoded.nExit, 0) << encoded.strErr;
    WriteText(Dir().File("p.hex"), encoded.strOut);
    const CChildResult shown = Run({"show", "p.hex"});
    ASSERT_EQ(shown.nExit, 0) << shown.strErr;
    const size_t intro = shown.strOut.find("intro");
    ASSERT_NE(intro, std::string::npos) << shown.strOut;
    const size_t from = shown.strOut.find(": ", intro) + 2;
    const std::string signedText = shown.strOut.substr(from, shown.strOut.find('\n', from) - from);
    ASSERT_EQ(signedText.rfind("+9", 0), 0u) << signedText;
    std::string bare = signedText;
    bare.erase(std::remove_if(bare.begin(), bare.end(), [](char c) { return c == '+' || c == '-'; }), bare.end());
    std::string wrapped = signedText;
    std::replace(wrapped.begin() + static_cast<long>(wrapped.size() / 2), wrapped.end(), ' ', '\n');
    struct Row {
        const char* name;
        std::string text;
    };
    const Row rows[] = {
        {"signed, as show prints it", signedText + "\n"},
        {"bare", bare + "\n"},
        {"wrapped over lines", wrapped + "\n"},
        {"after a carrier line, named", "# KEY_POWER\ncarrier=38000 duty=0.33\n" + signedText + "\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WriteText(Dir().File("d.txt"), row.text);
        const CChildResult show = Run({"show", "d.txt"});
        EXPECT_EQ(show.nExit, 0) << show.strErr;
        EXPECT_NE(show.strOut.find("D=4 F=8"), std::string::npos) << show.strOut;
        const CChildResult convert = Run({"convert", "-", "--to", "pronto"}, row.text);
        EXPECT_EQ(convert.nExit, 0) << convert.strErr;
        EXPECT_NE(convert.strOut.find("0000 006D"), std::string::npos) << convert.strOut;
    }

    // The simulator plays the file under its own name, and says how often.
    WriteText(Dir().File("d.txt"), signedText + "\n");
    const std::unique_ptr<CSimProcess> sim = StartSim(2, Dir().File("d.txt"));
    ASSERT_TRUE(sim->IsRunning());
    const CChildResult learned = Run({"--port", sim->Path(), "learn"});
    ASSERT_EQ(learned.nExit, 0) << learned.strErr;
    const CChildResult decoded = Run({"decode"}, learned.strOut);
    EXPECT_NE(decoded.strOut.find("D=4 F=8"), std::string::npos) << decoded.strOut << decoded.strErr;
    const CChildResult sent = Run({"--port", sim->Path(), "send", "--once", "-"}, signedText + "\n");
    EXPECT_EQ(sent.nExit, 0) << sent.strErr;
}

// A Pronto protocol form, one a file: decode names it as show does.
TEST_F(DurationInput, ProntoProtocolFormsDecodeAsShowReadsThem)
{
    const struct {
        const char* words;
        const char* decode;
    } rows[] = {
        {"5000 0073 0000 0001 0005 000C", "RC5 D=5 F=12"},
        {"5001 0000 0000 0002 0010 000C 0001 0000", "RC5x D=16 F=1 S=12"},
        {"6000 0073 0000 0001 0000 000C", "RC6 D=0 F=12"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.words);
        WriteText(Dir().File("form.hex"), std::string(row.words) + "\n");
        const CChildResult show = Run({"show", "form.hex"});
        EXPECT_NE(show.strOut.find(row.decode), std::string::npos) << show.strOut << show.strErr;
        const CChildResult decode = Run({"decode", "form.hex"});
        EXPECT_EQ(decode.nExit, 0) << decode.strErr;
        EXPECT_EQ(decode.strOut.rfind(std::string("line 1: ") + row.decode, 0), 0u) << decode.strOut;
    }
}

TEST_F(DurationInput, SimulatorSignalFilesSayWhatTheyPlay)
{
    std::string binary;
    for (int i = 0; i < 256; ++i) binary += static_cast<char>(i);
    WriteText(Dir().File("bin.dat"), binary);
    WriteText(Dir().File("two.txt"), "# A\n+9000 -4500 +560 -40000\n# B\n+2400 -600 +1200 -600 +600 -25000\n");
    struct Row {
        const char* name;
        const char* file;
        int exit;
        const char* errorPart;
    };
    const Row rows[] = {
        {"a signal file that is no signal", "bin.dat", 1, "no known format"},
        {"a key the file does not hold", "two.txt:C", 1, "has no key 'C'; its keys: A, B"},
    };
    // A file's key is played under the file's name (and the key's, where it
    // holds several), and the note says what a press sends.
    for (const auto& [signal, note] : std::vector<std::pair<std::string, std::string>>{
             {"two.txt", "two.txt:A' (each press sends its 2 pairs once)"},
             {"two.txt:B", "two.txt:B' (each press sends its 3 pairs once)"}}) {
        SCOPED_TRACE(signal);
        CChildProcess sim;
        ASSERT_TRUE(sim.Start(Command({"sim", "--signal", Dir().File(signal)}), Options()));
        EXPECT_TRUE(sim.WaitForErr(note, 10000)) << sim.Err();
        EXPECT_EQ(sim.Err().find("parsed"), std::string::npos) << sim.Err();
        sim.Signal(SIGTERM);
        sim.Wait(10000);
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CChildResult result = Run({"sim", "--signal", Dir().File(row.file)});
        EXPECT_EQ(result.nExit, row.exit);
        EXPECT_NE(result.strErr.find(row.errorPart), std::string::npos) << result.strErr;
        // The error is text: the file's bytes are shown escaped, never raw.
        EXPECT_TRUE(std::all_of(result.strErr.begin(), result.strErr.end(), [](char c) {
            return c == '\n' || (c >= 0x20 && c < 0x7F);
        })) << result.strErr;
    }
}

} // namespace
