// irlearner send against `irlearner sim`: a learned code goes out through
// its Pronto hex and reaches the device as the same code; public Pronto
// codes reach it as the expected tables; the stop is confirmed; malformed
// codes end with a clear error and never reach the device.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "tests/cli/CliFixture.h"

namespace {

class Send : public CCliTest {};

// "sending frame: carrier C, intro I, repeat R, frame byte F, table ..., indices ..., hex ..."
struct CSentFrame {
    long nCarrier = -1, nIntro = -1, nRepeat = -1, nFrameByte = -1;
    std::vector<long> table, indices;
};

CSentFrame ParseSentFrame(const std::string& report)
{
    CSentFrame frame;
    const size_t at = report.find("sending frame: ");
    if (at == std::string::npos) return frame;
    std::string line = report.substr(at, report.find('\n', at) - at);
    auto numbersAfter = [&](const std::string& key, const std::string& until) {
        std::vector<long> values;
        const size_t from = line.find(key);
        if (from == std::string::npos) return values;
        std::istringstream in(line.substr(from + key.size(), line.find(until, from) - from - key.size()));
        long value;
        while (in >> value) values.push_back(value);
        return values;
    };
    auto one = [&](const std::string& key) {
        const std::vector<long> values = numbersAfter(key, ",");
        return values.empty() ? -1 : values[0];
    };
    frame.nCarrier = one("carrier ");
    frame.nIntro = one("intro ");
    frame.nRepeat = one("repeat ");
    frame.nFrameByte = one("frame byte ");
    frame.table = numbersAfter(", table", ", indices");
    frame.indices = numbersAfter(", indices", ", hex");
    return frame;
}

TEST_F(Send, ALearnedCodeGoesBackAsTheSameCodeAndStops)
{
    for (int type : {1, 2}) {
        SCOPED_TRACE(type);
        const std::unique_ptr<CSimProcess> sim = StartSim(type, "nec");
        const CChildResult learned = Run({"--port", sim->Path(), "learn", "--format", "json", "--output", "key.json"});
        ASSERT_EQ(learned.nExit, 0) << learned.strErr;
        const CJsonObject json(ReadText(Dir().File("key.json")));
        WriteText(Dir().File("key.hex"), json.String("pronto") + "\n");

        const CChildResult sent =
            Run({"--port", sim->Path(), "send", "key.hex", "--frame-byte", "7", "--seconds", "0.3"});
        ASSERT_EQ(sent.nExit, 0) << sent.strErr;
        ASSERT_TRUE(sim->WaitFor("stopped\n")) << sim->Report();
        const CSentFrame frame = ParseSentFrame(sim->Report());
        EXPECT_EQ(frame.nCarrier, json.Number("carrier_code"));
        EXPECT_EQ(frame.nIntro, json.Number("intro_pairs"));
        EXPECT_EQ(frame.nRepeat, json.Number("repeat_pairs"));
        EXPECT_EQ(frame.nFrameByte, 7);
        EXPECT_EQ(frame.table, json.Array("timing_table"));
        EXPECT_EQ(frame.indices, json.Array("index_sequence"));

        // The learn command's JSON is taken as it is, too.
        ASSERT_EQ(Run({"--port", sim->Path(), "send", "key.json", "--seconds", "0.1"}).nExit, 0);
    }
}

TEST_F(Send, PublicProntoCodesReachTheDeviceAsTheirTables)
{
    struct Row {
        const char* name;
        const char* pronto;
        long carrier, intro, repeat;
        std::vector<long> table;
    };
    // clang-format off
    const Row rows[] = {
        {"RC5 at 36 kHz", "0000 0073 0000 000A 0020 0020 0040 0020 0020 0020 0020 0040 0040 0040 0020 0020 0020 0020 0040 0040 0040 0040 0020 0C80",
         111, 0, 10, {32, 64, 3200}},
        {"unmodulated", "0100 0064 0004 0000 0174 00BA 0017 0017 0017 0046 0017 067C", 43, 4, 0,
         {52, 157, 417, 835, 3725}},
    };
    // clang-format on
    const std::unique_ptr<CSimProcess> sim = StartSim(2, "nec");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const size_t before = sim->Report().size();
        const CChildResult result = Run({"--port", sim->Path(), "send", "-", "--seconds", "0.1"}, row.pronto);
        ASSERT_EQ(result.nExit, 0) << result.strErr;
        ASSERT_TRUE(sim->WaitFor("stopped\n", 10000, before)) << sim->Report();
        const CSentFrame frame = ParseSentFrame(sim->Report().substr(before));
        EXPECT_EQ(frame.nCarrier, row.carrier);
        EXPECT_EQ(frame.nIntro, row.intro);
        EXPECT_EQ(frame.nRepeat, row.repeat);
        EXPECT_EQ(frame.table, row.table);
    }
}

TEST_F(Send, EnterStopsTheTransmission)
{
    const std::unique_ptr<CSimProcess> sim = StartSim(2, "nec");
    WriteText(Dir().File("code.hex"), "0000 006D 0000 0001 0155 0E47\n");
    CChildOptions options = Options();
    options.bInputPty = true; // a person at the terminal
    CChildProcess send;
    ASSERT_TRUE(send.Start(Command({"--port", sim->Path(), "send", "code.hex"}), options));
    ASSERT_TRUE(sim->WaitFor("sending frame"));
    ASSERT_TRUE(send.WaitForErr("Enter or Ctrl-C stops it", 5000)) << send.Err();
    EXPECT_EQ(sim->Report().find("stopped\n"), std::string::npos);
    send.Write("\n");
    const CChildResult result = send.Wait(10000);
    EXPECT_EQ(result.nExit, 0) << result.strErr;
    EXPECT_TRUE(sim->WaitFor("stopped\n"));
}

TEST_F(Send, MalformedCodesEndWithAClearErrorAndNeverReachTheDevice)
{
    std::string manyDurations = "0000 006D 0000 0010";
    for (int i = 0; i < 16; ++i) {
        char pair[16];
        std::snprintf(pair, sizeof pair, " %04X %04X", 20 + 40 * i * i, 20 + 40 * i * i);
        manyDurations += pair;
    }
    struct Row {
        const char* name;
        std::string text;
        int exit;
        const char* errorPart;
    };
    const Row rows[] = {
        {"too few words", "0000 006D", 1, "at least 4 words"},
        {"counts that do not match the words", "0000 006D 0000 0002 0155 0040 0015", 1, "3 timing words follow"},
        {"a zero frequency word", "0000 0000 0000 0001 0155 0040", 1, "frequency word"},
        {"a word that is not hex", "0000 006D 0000 0001 01X5 0040", 1, "word 5 '01X5'"},
        {"binary garbage", std::string("\x01\xff\x00zz", 5), 1, "word 1"},
        {"more than 15 durations after grouping", manyDurations, 1, "at most 15"},
        {"a carrier the learner cannot send", "0000 0010 0000 0001 0155 0040", 1, "carrier range"},
    };
    const std::unique_ptr<CSimProcess> sim = StartSim(2, "nec");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CChildResult result = Run({"--port", sim->Path(), "send", "-", "--seconds", "0.1"}, row.text);
        EXPECT_EQ(result.nExit, row.exit);
        EXPECT_NE(result.strErr.find(row.errorPart), std::string::npos) << result.strErr;
        EXPECT_EQ(std::count(result.strErr.begin(), result.strErr.end(), '\n'), 1) << result.strErr;
    }
    EXPECT_EQ(sim->Report().find("sending"), std::string::npos) << sim->Report();
}

// Without a person at standard input, the end of a script's input is no
// Enter: the code goes out once, or as often as --count says, and the run
// ends by itself.
TEST_F(Send, WithoutATerminalTheCodeIsSentOnceOrCounted)
{
    const std::unique_ptr<CSimProcess> sim = StartSim(2, "nec");
    WriteText(Dir().File("code.hex"), "0000 006D 0000 0001 0155 0E47\n");
    struct Row {
        const char* name;
        std::vector<std::string> options;
        const char* plan; // one frame of this code lasts 105 ms
    };
    const Row rows[] = {
        {"no option, input left open", {}, "(once, 105 ms; Ctrl-C stops it)"},
        {"--once", {"--once"}, "(once, 105 ms;"},
        {"--count 3", {"--count", "3"}, "(the frame and 3 repeats, 420 ms;"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const size_t from = sim->Report().size();
        std::vector<std::string> args{"--port", sim->Path(), "send", "code.hex"};
        args.insert(args.end(), row.options.begin(), row.options.end());
        CChildOptions options = Options();
        options.bCloseInput = false; // a pipe that never ends
        CChildProcess send;
        ASSERT_TRUE(send.Start(Command(args), options));
        const CChildResult result = send.Wait(10000);
        ASSERT_FALSE(result.bTimedOut) << "send waited for an Enter that no terminal can give";
        EXPECT_EQ(result.nExit, 0) << result.strErr;
        EXPECT_NE(result.strErr.find(row.plan), std::string::npos) << result.strErr;
        EXPECT_TRUE(sim->WaitFor("stopped\n", 5000, from)) << sim->Report();
    }
}

// Twenty durations from 20 to 39 periods chain into one group, which moves
// most of them far: the code is refused with the moves named, unless forced.
TEST_F(Send, GroupingThatDistortsTheCodeIsRefusedUnlessForced)
{
    std::string code = "0000 006D 0000 000A";
    for (int i = 0; i < 20; ++i) {
        char word[8];
        std::snprintf(word, sizeof word, " %04X", 20 + i);
        code += word;
    }
    WriteText(Dir().File("near.hex"), code + "\n");
    const std::unique_ptr<CSimProcess> sim = StartSim(2, "nec");
    CChildResult result = Run({"--port", sim->Path(), "send", "near.hex"});
    EXPECT_EQ(result.nExit, 1);
    EXPECT_NE(result.strErr.find("would move 17 of them by more than 12.5 % (in carrier periods: 23 -> 20, "),
              std::string::npos)
        << result.strErr;
    EXPECT_NE(result.strErr.find("--force sends it anyway"), std::string::npos) << result.strErr;
    EXPECT_EQ(sim->Report().find("sending"), std::string::npos) << sim->Report();

    result = Run({"--port", sim->Path(), "send", "near.hex", "--force"});
    EXPECT_EQ(result.nExit, 0) << result.strErr;
    EXPECT_NE(result.strErr.find("grouped 20 distinct durations into"), std::string::npos) << result.strErr;
    EXPECT_TRUE(sim->WaitFor("sending frame")) << sim->Report();
}

// The last number of the line that holds the text (or of the text's end).
long LastNumberOn(const std::string& text, const std::string& marker)
{
    size_t end = text.find('\n', text.find(marker));
    if (end == std::string::npos) end = text.size();
    size_t digits = text.find_last_of("0123456789ABCDEFabcdef", end - 1);
    size_t begin = text.find_last_not_of("0123456789ABCDEFabcdef", digits);
    const std::string word = text.substr(begin + 1, digits - begin);
    return std::strtol(word.c_str(), nullptr, marker == "pronto" ? 16 : 10);
}

// A key that sends one frame has no gap the learner could measure: stored
// continuous (all of it the repeat) or once, its last space is its mark's
// length. Where frames follow each other (send, Pronto, lircd.conf's gap,
// sendir's repeat) it gets a real gap, and the conversion says so.
TEST_F(Send, AOneFrameKeyGetsARealGapWhereItsFramesRepeat)
{
    struct Row {
        const char* name;
        const char* answer;
        long intro, repeat;
    };
    const Row rows[] = {
        {"continuous, as taken with no terminal", nullptr, 0, 34},
        {"continuous, asked for", "--continuous", 0, 34},
        {"sent once", "--single", 34, 0},
        {"no repeat search", "--no-repeat", 34, 0},
    };
    const std::unique_ptr<CSimProcess> sim = StartSim(2, "nec-single");
    constexpr long kLeastGapUs = 20000;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> learn{"--port", sim->Path(), "learn", "--format", "json", "-o", "c.json"};
        if (row.answer) learn.push_back(row.answer);
        CChildResult result = Run(learn);
        ASSERT_EQ(result.nExit, 0) << result.strErr;
        const CJsonObject json(ReadText(Dir().File("c.json")));
        ASSERT_EQ(json.Number("intro_pairs"), row.intro);
        ASSERT_EQ(json.Number("repeat_pairs"), row.repeat);
        const double periodUs = json.Number("carrier_code") * 0.25;
        // The learner's own fields stay as it stored them.
        const std::vector<long> us = json.Array("durations_us");
        ASSERT_GE(us.size(), 2u);
        EXPECT_EQ(us.back(), us[us.size() - 2]);
        EXPECT_GE(LastNumberOn(json.String("pronto"), "pronto") * periodUs, kLeastGapUs) << json.String("pronto");

        result = Run({"convert", "c.json", "--to", "lirc", "--raw"});
        ASSERT_EQ(result.nExit, 0) << result.strErr;
        EXPECT_GE(LastNumberOn(result.strOut, "  gap "), kLeastGapUs) << result.strOut;
        EXPECT_NE(result.strErr.find("a final gap of"), std::string::npos) << result.strErr;
        result = Run({"convert", "c.json", "--to", "sendir"});
        ASSERT_EQ(result.nExit, 0) << result.strErr;
        EXPECT_GE(LastNumberOn(result.strOut, "sendir") * periodUs, kLeastGapUs) << result.strOut;
        result = Run({"convert", "c.json", "--to", "pronto"});
        ASSERT_EQ(result.nExit, 0) << result.strErr;
        EXPECT_GE(LastNumberOn(result.strOut, "pronto") * periodUs, kLeastGapUs) << result.strOut;
        EXPECT_NE(result.strErr.find("a final gap of"), std::string::npos) << result.strErr;

        const size_t before = sim->Report().size();
        result = Run({"--port", sim->Path(), "send", "c.json", "--seconds", "0.1"});
        ASSERT_EQ(result.nExit, 0) << result.strErr;
        ASSERT_TRUE(sim->WaitFor("stopped\n", 10000, before)) << sim->Report();
        const CSentFrame frame = ParseSentFrame(sim->Report().substr(before));
        EXPECT_EQ(frame.nIntro, row.intro);
        EXPECT_EQ(frame.nRepeat, row.repeat);
        ASSERT_FALSE(frame.indices.empty());
        ASSERT_LT(size_t(frame.indices.back()), frame.table.size());
        EXPECT_GE(frame.table[size_t(frame.indices.back())] * periodUs, kLeastGapUs) << sim->Report().substr(before);
    }
}

// Once is one frame, whichever file the code comes from: a protocol's code
// rendered as its frame and then the frame repeated goes without the repeat.
TEST_F(Send, OnceSendsOneFrameFromEveryFormat)
{
    const CChildResult encoded = Run({"encode", "--format", "json", "RC5", "D=0", "F=12"});
    ASSERT_EQ(encoded.nExit, 0) << encoded.strErr;
    WriteText(Dir().File("rc5.json"), encoded.strOut);
    const std::unique_ptr<CSimProcess> sim = StartSim(2, "nec");
    for (const char* file : {"rc5.json", "rc5.ir", "rc5.lircd.conf", "rc5.broadlink", "rc5.mode2"}) {
        SCOPED_TRACE(file);
        const std::string name = file;
        if (name != "rc5.json") {
            const std::string to = name.substr(name.find('.') + 1) == "lircd.conf" ? "lirc" : name.substr(4);
            const CChildResult converted =
                Run({"convert", "rc5.json", "--to", to == "ir" ? "flipper" : to, "-o", file});
            ASSERT_EQ(converted.nExit, 0) << converted.strErr;
        }
        const size_t before = sim->Report().size();
        const CChildResult result = Run({"--port", sim->Path(), "send", "--once", file});
        ASSERT_EQ(result.nExit, 0) << result.strErr;
        ASSERT_TRUE(sim->WaitFor("stopped\n", 10000, before)) << sim->Report();
        const CSentFrame frame = ParseSentFrame(sim->Report().substr(before));
        EXPECT_EQ(frame.nIntro + frame.nRepeat, 12) << sim->Report().substr(before);
    }
}

} // namespace
