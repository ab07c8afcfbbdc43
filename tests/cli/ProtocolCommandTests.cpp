// The protocol commands of irlearner: decode's three input forms and its
// errors, encode with our names and with .ir names, protocols, the global
// --protocols option, learn's protocol line over a pseudo-terminal, and
// send's toggle and minimum frames.
#include <gtest/gtest.h>

#include <algorithm>

#include "ircode/SignalCode.h"
#include "ircode/formats/Pronto.h"
#include "ircode/protocols/Protocols.h"
#include "tests/cli/ChildProcess.h"
#include "tests/cli/CliFixture.h"

using namespace ircode;

namespace {

class ProtocolCommands : public CCliTest {};

std::string Count(const std::string& text, const std::string& what, size_t& n)
{
    n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return text;
}

TEST_F(ProtocolCommands, DecodeReadsProntoMicrosecondsAndMode2AndGoesOnAfterABadLine)
{
    const CChildResult pronto = Run({"encode", "--format", "pronto", "NEC1", "D=4", "F=8"});
    ASSERT_EQ(pronto.nExit, 0) << pronto.strErr;
    CIrSignal rc5;
    std::string error;
    ASSERT_TRUE(CProtocolSet::Shipped().Encode("RC5", {{"D", 20}, {"F", 29}, {"T", 1}}, rc5, error));
    // RC5 is (X)*: its one frame is the repeat part.
    const std::vector<int>& frame = rc5.repeatUs;
    std::string micro, mode2;
    for (size_t i = 0; i < frame.size(); ++i) {
        micro += (i % 2 ? " -" : " +") + std::to_string(frame[i]);
        mode2 += (i % 2 ? "space " : "pulse ") + std::to_string(frame[i]) + "\n";
    }
    const std::string input =
        pronto.strOut + "nonsense here\n" + micro + "\n# a comment\n" + mode2 + "space 200000\n" + mode2;
    const CChildResult text = Run({"decode", "-"}, input);
    EXPECT_EQ(text.nExit, 1);
    EXPECT_NE(text.strErr.find("line 2: not a signal"), std::string::npos) << text.strErr;
    EXPECT_EQ(text.strOut.rfind("line 1: NEC1 D=4 F=8 (.ir NEC address 0x04 command 0x08)", 0), 0u) << text.strOut;
    EXPECT_NE(text.strOut.find("line 3: RC5 D=20 F=29 T=1 (.ir RC5 address 0x14 command 0x1D)"), std::string::npos)
        << text.strOut;
    // The mode2 block is two signals, split at the long space; each is named by its first line.
    EXPECT_NE(text.strOut.find("line 5: RC5 D=20 F=29 T=1"), std::string::npos) << text.strOut;
    EXPECT_NE(text.strOut.find("line " + std::to_string(6 + frame.size()) + ": RC5 D=20"), std::string::npos)
        << text.strOut;

    const CChildResult json = Run({"decode", "--format", "json"}, pronto.strOut + "+100 -100\n");
    EXPECT_EQ(json.nExit, 0) << json.strErr;
    EXPECT_EQ(json.strOut.rfind("{\"line\": 1, \"decoded\": [{\"protocol\": \"NEC\", \"address\": 4, \"command\": 8, "
                                "\"name\": \"NEC1\", \"parameters\": {\"D\": 4, \"F\": 8}",
                                0),
              0u)
        << json.strOut;
    // Two durations hold no bits: the inference says why.
    EXPECT_NE(json.strOut.find("\n{\"line\": 2, \"decoded\": [], \"inferred\": {\"why\": "), std::string::npos)
        << json.strOut;
}

// A recording piped in live (mode2 | irlearner decode -) is decoded as it
// comes: the first key's line is out while the input is still open, and
// the second follows its own signal.
TEST_F(ProtocolCommands, DecodeOfALivePipeNamesEachSignalBeforeTheInputEnds)
{
    CIrSignal nec;
    std::string error;
    ASSERT_TRUE(CProtocolSet::Shipped().Encode("NEC1", {{"D", 4}, {"F", 8}}, nec, error));
    std::string mode2;
    for (size_t i = 0; i + 1 < nec.introUs.size(); ++i)
        mode2 += (i % 2 ? "space " : "pulse ") + std::to_string(nec.introUs[i]) + "\n";
    mode2 += "space 150000\n";
    CChildOptions options = Options("");
    options.bCloseInput = false;
    CChildProcess decode;
    ASSERT_TRUE(decode.Start(Command({"decode", "-"}), options));
    decode.Write(mode2);
    EXPECT_TRUE(decode.WaitForOut("line 1: NEC D=4 F=8", 10000)) << decode.Out() << decode.Err();
    decode.Write(mode2);
    EXPECT_TRUE(decode.WaitForOut("line " + std::to_string(1 + nec.introUs.size()) + ": NEC D=4 F=8", 10000))
        << decode.Out();
    decode.CloseInput();
    const CChildResult result = decode.Wait(10000);
    EXPECT_EQ(result.nExit, 0) << result.strErr;
}

TEST_F(ProtocolCommands, DecodeNamesEveryKeyOfARemoteWrittenAsMode2)
{
    // The keys' gaps are under 100 ms: only the "# NAME" line before each
    // key separates them, and the second must not be taken into the first.
    const CChildResult nec = Run({"encode", "--format", "pronto", "NEC1", "D=4", "F=8"});
    const CChildResult rc5 = Run({"encode", "--format", "pronto", "RC5", "D=1", "F=2"});
    ASSERT_EQ(nec.nExit + rc5.nExit, 0) << nec.strErr << rc5.strErr;
    const CChildResult mode2 =
        Run({"convert", "-", "--to", "mode2"}, "# power\n" + nec.strOut + "# volume\n" + rc5.strOut);
    ASSERT_EQ(mode2.nExit, 0) << mode2.strErr;
    const CChildResult decoded = Run({"decode", "-"}, mode2.strOut);
    EXPECT_EQ(decoded.nExit, 0) << decoded.strErr;
    EXPECT_EQ(decoded.strOut.rfind("line 2: NEC1 D=4 F=8", 0), 0u) << decoded.strOut;
    size_t volume = 0;
    Count(mode2.strOut.substr(0, mode2.strOut.find("# volume")), "\n", volume);
    volume += 2; // the line after "# volume"
    EXPECT_NE(decoded.strOut.find("\nline " + std::to_string(volume) + ": RC5 D=1 F=2 T=0"), std::string::npos)
        << decoded.strOut;
}

TEST_F(ProtocolCommands, DecodeReadsAProntoCodeWrappedOverLines)
{
    const CChildResult nec = Run({"encode", "--format", "pronto", "NEC1", "D=4", "F=8"});
    ASSERT_EQ(nec.nExit, 0) << nec.strErr;
    std::string wrapped; // twelve words a line, as pasted from a forum
    for (size_t at = 0; at < nec.strOut.size(); at += 60) wrapped += nec.strOut.substr(at, 60) + "\n";
    const std::string cut = wrapped.substr(0, wrapped.find('\n') + 1);
    const size_t lines = size_t(std::count(wrapped.begin(), wrapped.end(), '\n'));
    // Wrapped, then cut short (a new code's 0000 starts after it), then whole.
    const CChildResult decoded = Run({"decode", "-"}, wrapped + cut + nec.strOut);
    EXPECT_EQ(decoded.nExit, 1);
    EXPECT_EQ(decoded.strOut.rfind("line 1: NEC1 D=4 F=8", 0), 0u) << decoded.strOut;
    EXPECT_NE(decoded.strErr.find("line " + std::to_string(lines + 1) + ": not a signal (words 3 and 4 count"),
              std::string::npos)
        << decoded.strErr;
    EXPECT_NE(decoded.strOut.find("\nline " + std::to_string(lines + 2) + ": NEC1 D=4 F=8"), std::string::npos)
        << decoded.strOut;
}

TEST_F(ProtocolCommands, DecodeOfAFileInAnotherFormatSaysWhichCommandReadsIt)
{
    const struct {
        const char* file;
        const char* text;
        const char* format;
    } rows[] = {
        {"tv.ir", "Filetype: IR signals file\nVersion: 1\n#\nname: Power\ntype: parsed\nprotocol: NEC\n", "flipper"},
        {"tv.conf", "# mine\nbegin remote\n  name tv\nend remote\n", "lirc"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        WriteText(Dir().File(row.file), row.text);
        const CChildResult result = Run({"decode", row.file});
        EXPECT_EQ(result.nExit, 1);
        EXPECT_NE(result.strErr.find(std::string(row.file) + " is in the " + row.format + " format ("),
                  std::string::npos)
            << result.strErr;
        EXPECT_NE(result.strErr.find("`irlearner show " + std::string(row.file) + "` names the protocol"),
                  std::string::npos)
            << result.strErr;
    }
    // Signals among bad lines get no such advice.
    const CChildResult mixed = Run({"decode", "-"}, "Filetype: IR signals file\n+9024 -4512 +564\n");
    EXPECT_EQ(mixed.strErr.find("is in the"), std::string::npos) << mixed.strErr;
}

TEST_F(ProtocolCommands, DecodeHoldsMode2SignalsToTheirLimits)
{
    const CChildResult nec = Run({"encode", "--format", "pronto", "NEC1", "D=4", "F=8"});
    const CChildResult mode2 = Run({"convert", "-", "--to", "mode2"}, nec.strOut);
    ASSERT_EQ(nec.nExit + mode2.nExit, 0) << nec.strErr << mode2.strErr;
    std::string marks, spaces, overlong;
    for (int i = 0; i < 300; ++i) marks += "pulse 9999999\n"; // one mark, held to 10 s
    for (int i = 0; i < 3; ++i) spaces += "space 60000\n";    // one space of 180 ms: the signal ends
    for (int i = 0; i < 9000; ++i) overlong += "pulse 560\nspace 560\n";
    const CChildResult decoded = Run({"decode", "-"}, marks + spaces + mode2.strOut + "timeout 1\n" + overlong +
                                                          "space 200000\n" + mode2.strOut);
    EXPECT_EQ(decoded.nExit, 1);
    const size_t necLines = size_t(std::count(mode2.strOut.begin(), mode2.strOut.end(), '\n'));
    EXPECT_EQ(decoded.strOut.rfind("line 1: no protocol fits; cannot be inferred: ", 0), 0u) << decoded.strOut;
    EXPECT_NE(decoded.strOut.find("\nline 304: NEC1 D=4 F=8"), std::string::npos) << decoded.strOut;
    const size_t after = 305 + necLines;
    EXPECT_NE(decoded.strErr.find("line " + std::to_string(after) +
                                  ": a mode2 signal of more than 16384 durations without a space of 100 ms"),
              std::string::npos)
        << decoded.strErr;
    EXPECT_NE(decoded.strOut.find("\nline " + std::to_string(after + 18001) + ": NEC1 D=4 F=8"), std::string::npos)
        << decoded.strOut;
}

TEST_F(ProtocolCommands, EncodeTakesOurNamesAndIrNamesAndRefusesOutOfRange)
{
    struct Row {
        std::vector<std::string> args;
        int nExit;
        const char* out; // in stdout (exit 0) or stderr
    };
    const Row rows[] = {
        {{"encode", "--format", "text", "NEC1", "D=4", "F=0x08"},
         0,
         "protocol: NEC1 D=4 F=8 (.ir NEC address 0x04 command 0x08)"},
        {{"encode", "--format", "text", "NEC", "4", "8"}, 0, "protocol: NEC1 D=4 F=8"},
        {{"encode", "--format", "text", "RC5X", "0x1B", "0x0C"}, 0, "(.ir RC5X address 0x1B command 0x0C)"},
        {{"encode", "--format", "json", "Sony12", "D=1", "F=18"},
         0,
         "\"decoded\": [{\"protocol\": \"SIRC\", \"address\": 1, \"command\": 18, \"name\": \"Sony12\""},
        {{"encode", "NEC1", "D=4", "F=256"}, 2, "NEC1: F=256 is out of range 0..255"},
        {{"encode", "NEC1", "D=4"}, 2, "NEC1 needs F (F:0..255)"},
        {{"encode", "NEC1", "D"}, 2, "'D' is not NAME=NUMBER (it takes D:0..255 S:0..255 F:0..255)"},
        {{"encode", "SIRC", "32", "1"}, 2, "SIRC: address 0x20 is out of range 0..0x1F"},
        {{"encode", "NoSuch", "1", "1"}, 2, "no protocol named NoSuch (irlearner protocols lists them)"},
        {{"encode", "NEC1", "D=4", "F=8", "D=5"}, 2, "D is given twice"},
        // Our names are found in another case where only one protocol answers, .ir names are not.
        {{"encode", "--format", "text", "nec1", "D=4", "F=8"}, 0, "protocol: NEC1 D=4 F=8"},
        {{"encode", "--format", "text", "samsung32", "D=7", "F=2"}, 0, "protocol: NECx1 D=7 F=2"},
        {{"encode", "sirc", "1", "2"}, 2, "no protocol named sirc, did you mean SIRC?"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args[row.args.size() > 3 ? 3 : 1]);
        const CChildResult result = Run(row.args);
        EXPECT_EQ(result.nExit, row.nExit) << result.strErr;
        const std::string& where = row.nExit == 0 ? result.strOut : result.strErr;
        EXPECT_NE(where.find(row.out), std::string::npos) << where;
    }
}

TEST_F(ProtocolCommands, UserProtocolFilesAreCheckedAndUsedLikeTheShippedOne)
{
    WriteText(Dir().File("mine.irp"), "Mine = {36k,500}<1,-1|1,-3>(8,-4,D:8,F:8,~F:8,1,-50)+[D:0..255,F:0..255]\n");
    WriteText(Dir().File("bad.irp"), "# mine\nBad = {36k,500}<1,-1|1,-3>(8,-4,D:8,Q:8,1,-50)+[D:0..255]\n");
    const CChildResult bad = Run({"--protocols", "bad.irp", "protocols"});
    EXPECT_EQ(bad.nExit, 1);
    EXPECT_NE(bad.strErr.find("bad.irp:2:37: Bad: 'Q' is neither a parameter nor a definition"), std::string::npos)
        << bad.strErr;
    const CChildResult missing = Run({"--protocols", "missing.irp", "protocols"});
    EXPECT_EQ(missing.nExit, 1);
    EXPECT_NE(missing.strErr.find("missing.irp: cannot be read: No such file or directory"), std::string::npos)
        << missing.strErr;
    // A folder is no protocol file (it read as an empty one), nor a file of signals.
    const CChildResult folder = Run({"--protocols", ".", "protocols"});
    EXPECT_EQ(folder.nExit, 1);
    EXPECT_NE(folder.strErr.find(".: cannot be read: Is a directory"), std::string::npos) << folder.strErr;
    const CChildResult decodeFolder = Run({"decode", "."});
    EXPECT_EQ(decodeFolder.nExit, 1);
    EXPECT_NE(decodeFolder.strErr.find(".: Is a directory"), std::string::npos) << decodeFolder.strErr;

    const CChildResult listed = Run({"--protocols", "mine.irp", "protocols"});
    EXPECT_EQ(listed.nExit, 0) << listed.strErr;
    EXPECT_NE(listed.strOut.find("\nMine = {36k,500}<1,-1|1,-3>(8,-4,D:8,F:8,~F:8,1,-50)+[D:0..255,F:0..255]\n"),
              std::string::npos);
    EXPECT_NE(listed.strOut.find("NEC1 = {38.4k,564}"), std::string::npos);

    const CChildResult code = Run({"--protocols", "mine.irp", "encode", "--format", "pronto", "Mine", "D=7", "F=9"});
    ASSERT_EQ(code.nExit, 0) << code.strErr;
    const CChildResult decoded = Run({"--protocols", "mine.irp", "decode"}, code.strOut);
    EXPECT_EQ(decoded.strOut, "line 1: Mine D=7 F=9\n");
    const CChildResult without = Run({"decode"}, code.strOut);
    EXPECT_EQ(
        without.strOut.rfind("line 1: no protocol fits; inferred: pulse distance, 24 bits LSB first, 07 09 F6", 0), 0u)
        << without.strOut;
}

// A held key of the protocol as the simulator's signal file.
std::string HeldKeyFile(const std::string& protocol, const std::map<std::string, long long>& parameters)
{
    CIrSignal signal;
    std::string error;
    EXPECT_TRUE(CProtocolSet::Shipped().Encode(protocol, parameters, signal, error)) << error;
    std::string text = "carrier=" + std::to_string(signal.nCarrierHz) + " duty=0.33\n";
    for (int us : HeldDurations(signal, 3)) text += std::to_string(us) + " ";
    return text + "\n";
}

TEST_F(ProtocolCommands, LearnOverAPseudoTerminalNamesTheProtocol)
{
    struct Row {
        const char* protocol;
        std::map<std::string, long long> parameters;
        const char* line;
    };
    const Row rows[] = {
        {"NEC1",
         {{"D", 0x8C}, {"S", 0xC8}, {"F", 0x41}},
         "protocol: NEC1 D=140 F=65 S=200 (.ir NECext address 0xC88C command 0xBE41)"},
        {"RC6", {{"D", 4}, {"F", 63}, {"T", 1}}, "protocol: RC6 D=4 F=63 T=1 (.ir RC6 address 0x04 command 0x3F)"},
        {"Sony15", {{"D", 0x97}, {"F", 0x30}}, "protocol: Sony15 D=151 F=48 (.ir SIRC15 address 0x97 command 0x30)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.protocol);
        WriteText(Dir().File("key.txt"), HeldKeyFile(row.protocol, row.parameters));
        const std::unique_ptr<CSimProcess> sim = StartSim(2, Dir().File("key.txt"));
        const CChildResult result = Run({"--port", sim->Path(), "learn", "--format", "text"});
        ASSERT_EQ(result.nExit, 0) << result.strErr;
        EXPECT_NE(result.strOut.find(std::string(row.line) + "\n"), std::string::npos) << result.strOut;
    }
}

TEST_F(ProtocolCommands, SendFlipsAToggleEveryRunUnlessAsLearnedAndSendsSonyThreeTimes)
{
    const std::unique_ptr<CSimProcess> sim = StartSim(2, "nec");
    const CChildResult rc5 = Run({"encode", "--format", "pronto", "RC5", "D=1", "F=2", "T=0"});
    ASSERT_EQ(rc5.nExit, 0);
    WriteText(Dir().File("rc5.hex"), rc5.strOut);
    struct Step {
        std::vector<std::string> extra;
        const char* note;
    };
    const Step steps[] = {
        {{}, "RC5 toggle T=1"},
        {{}, "RC5 toggle T=0"},
        {{}, "RC5 toggle T=1"},
        {{"--as-learned"}, nullptr},
    };
    for (const Step& step : steps) {
        std::vector<std::string> args{"--port", sim->Path(), "send", "rc5.hex", "--seconds", "0.1"};
        args.insert(args.end(), step.extra.begin(), step.extra.end());
        const CChildResult sent = Run(args);
        ASSERT_EQ(sent.nExit, 0) << sent.strErr;
        if (step.note)
            EXPECT_NE(sent.strErr.find(step.note), std::string::npos) << sent.strErr;
        else
            EXPECT_EQ(sent.strErr.find("toggle"), std::string::npos) << sent.strErr;
    }
    EXPECT_NE(ReadText(Dir().File("irlearner/toggles")).find("RC5 D=1 F=2\t1\n"), std::string::npos);

    // A Sony code learned as one repeated frame goes out with three in its
    // intro: a rule of the send, also where the protocol file writes Sony as
    // the published (X)*, whose intro is empty.
    WriteText(Dir().File("sony-star.irp"), "Sony12 = {40k,600}<1,-1|2,-1>(4,-1,F:7,D:5,^45m)*[D:0..31,F:0..127]\n");
    for (const std::vector<std::string>& protocols :
         {std::vector<std::string>{}, std::vector<std::string>{"--protocols", Dir().File("sony-star.irp")}}) {
        SCOPED_TRACE(protocols.empty() ? "shipped" : "(X)*");
        CIrSignal sony;
        std::string error;
        ASSERT_TRUE(CProtocolSet::Shipped().Encode("Sony12", {{"D", 1}, {"F", 18}}, sony, error));
        sony.introUs.clear();
        CLearnedCode learned;
        ASSERT_TRUE(LearnedFromSignal(sony, learned, error)) << error;
        const size_t before = sim->Report().size();
        std::vector<std::string> args = protocols;
        args.insert(args.end(), {"--port", sim->Path(), "send", "-", "--seconds", "0.1"});
        const CChildResult sent = Run(args, FormatPronto(TimedToPronto(TimedFromLearned(learned))) + "\n");
        ASSERT_EQ(sent.nExit, 0) << sent.strErr;
        EXPECT_NE(sent.strErr.find("Sony12: at least 3 frames a press"), std::string::npos) << sent.strErr;
        ASSERT_TRUE(sim->WaitFor("stopped\n", 10000, before));
        size_t n = 0;
        Count(sim->Report().substr(before), "intro 39,", n);
        EXPECT_EQ(n, 1u) << sim->Report().substr(before);
    }
}

} // namespace
