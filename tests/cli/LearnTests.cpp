// irlearner learn against `irlearner sim` of both types over a real
// pseudo-terminal: the JSON checked field by field against the signal the
// simulator was given, the text and Pronto forms, the plot, Ctrl-C during
// the wait, the transmission-type question answered in the terminal, and
// the hint after a 104 with the optimisation off.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>

#include "ircode/formats/Pronto.h"
#include "sim/Signal.h"
#include "tests/cli/CliFixture.h"

using namespace ircode;

namespace {

class Learn : public CCliTest {};

// Every learned duration lies within 3% (or two carrier periods) of the
// signal's own.
void ExpectDurationsOf(const CJsonObject& json, const std::string& signalName)
{
    CHeldKey signal;
    ASSERT_TRUE(Signals::Find(signalName, signal));
    const std::vector<int> held = signal.HeldUs();
    const std::vector<long> learned = json.Array("durations_us");
    ASSERT_LE(learned.size(), held.size() + 1);
    const double period = json.Number("carrier_code") * 0.25;
    for (size_t i = 0; i < learned.size() && i < held.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(double(learned[i]), double(held[i]), std::max(2 * period, 0.03 * held[i]));
    }
}

void ExpectConsistent(const CJsonObject& json)
{
    const std::vector<long> table = json.Array("timing_table");
    const std::vector<long> indices = json.Array("index_sequence");
    const std::vector<long> us = json.Array("durations_us");
    ASSERT_FALSE(table.empty());
    EXPECT_LE(table.size(), 15u);
    EXPECT_TRUE(std::is_sorted(table.begin(), table.end()));
    EXPECT_EQ(indices.size(), size_t(2 * (json.Number("intro_pairs") + json.Number("repeat_pairs"))));
    ASSERT_EQ(us.size(), indices.size());
    const long carrier = json.Number("carrier_code");
    EXPECT_EQ(json.Number("frequency_hz"), carrier == 43 ? 0 : std::lround(4000000.0 / carrier));
    for (size_t i = 0; i < indices.size(); ++i) {
        ASSERT_LT(indices[i], long(table.size()));
        EXPECT_EQ(us[i], std::lround(table[size_t(indices[i])] * carrier * 0.25));
    }
    // The Pronto hex states the same code.
    CProntoCode pronto;
    CTimedCode timed;
    std::string error;
    ASSERT_TRUE(ParsePronto(json.String("pronto"), pronto, error)) << error;
    ASSERT_TRUE(ProntoToTimed(pronto, timed, error)) << error;
    EXPECT_EQ(long(timed.nCarrierCode), carrier);
    EXPECT_EQ(long(timed.intro.size()), 2 * json.Number("intro_pairs"));
    EXPECT_EQ(long(timed.repeat.size()), 2 * json.Number("repeat_pairs"));
    std::vector<unsigned> all = timed.intro;
    all.insert(all.end(), timed.repeat.begin(), timed.repeat.end());
    ASSERT_EQ(all.size(), indices.size());
    for (size_t i = 0; i + 1 < all.size(); ++i) EXPECT_EQ(long(all[i]), table[size_t(indices[i])]);
    // Where no gap was measured (no repeat found) the stored last space is the
    // stand-in, its mark's length; the Pronto pairs, which repeat, get a real gap.
    const size_t last = indices.size() - 1;
    const bool standIn =
        json.Number("repeat_pairs") == 0 || (json.Number("intro_pairs") == 0 && indices[last] == indices[last - 1]);
    if (standIn)
        EXPECT_GT(long(all.back()), 20 * table[size_t(indices[last])]);
    else
        EXPECT_EQ(long(all.back()), table[size_t(indices[last])]);
}

TEST_F(Learn, DetectNamesTheTypeAndVersion)
{
    struct Row {
        int type;
        const char* lines;
    };
    static constexpr Row rows[] = {{1, "learner type 1 on "}, {2, "learner type 2 on "}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        const std::unique_ptr<CSimProcess> sim = StartSim(row.type, "nec");
        const CChildResult result = Run({"--port", sim->Path(), "detect"});
        EXPECT_EQ(result.nExit, 0) << result.strErr;
        EXPECT_EQ(result.strOut.rfind(std::string(row.lines) + sim->Path() + "\n", 0), 0u) << result.strOut;
        EXPECT_NE(result.strOut.find(row.type == 1 ? "  DAVOK\n" : "  IR Learner type 2\n"), std::string::npos)
            << result.strOut;
    }
}

TEST_F(Learn, JsonOfAHeldNecKeyOnBothTypes)
{
    for (int type : {1, 2}) {
        SCOPED_TRACE(type);
        const std::unique_ptr<CSimProcess> sim = StartSim(type, "nec");
        const CChildResult result = Run({"--port", sim->Path(), "learn", "--format", "json"});
        ASSERT_EQ(result.nExit, 0) << result.strErr;
        const CJsonObject json(result.strOut);
        // The object's own keys, in order; the decoded list's objects follow.
        const std::vector<std::string> keys = json.Keys();
        ASSERT_GE(keys.size(), 13u);
        EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 13),
                  (std::vector<std::string>{"status", "message", "carrier_code", "frequency_hz", "intro_pairs",
                                            "repeat_pairs", "timing_table", "index_sequence", "durations_us",
                                            "intro_us", "repeat_us", "pronto", "decoded"}));
        EXPECT_NE(result.strOut.find("\"decoded\": [{\"protocol\": \"NEC\", \"address\": 0, \"command\": 69, "
                                     "\"name\": \"NEC1\", \"parameters\": {\"D\": 0, \"F\": 69}, "
                                     "\"repeat_decoded\": true"),
                  std::string::npos)
            << result.strOut;
        EXPECT_EQ(json.Number("status"), 100);
        EXPECT_EQ(json.String("message"), "Success");
        EXPECT_NEAR(json.Number("carrier_code"), 105, 1); // 38 kHz
        EXPECT_EQ(json.Number("intro_pairs"), 34);        // the frame once
        EXPECT_EQ(json.Number("repeat_pairs"), 2);        // then the repeat code
        ExpectConsistent(json);
        ExpectDurationsOf(json, "nec");
    }
}

TEST_F(Learn, TextProntoAndPlotForms)
{
    const std::unique_ptr<CSimProcess> sim = StartSim(2, "sony12");
    CChildResult result = Run({"--port", sim->Path(), "learn", "--format", "text", "--plot", "sony.svg"});
    ASSERT_EQ(result.nExit, 0) << result.strErr;
    for (const char* part : {"carrier:      40.0 kHz (code 100)", "intro:        0 pairs", "repeat:       13 pairs",
                             "timing table: ", "pronto:\n0000 0068 0000 000D "}) {
        SCOPED_TRACE(part);
        EXPECT_NE(result.strOut.find(part), std::string::npos) << result.strOut;
    }
    const std::string svg = ReadText(Dir().File("sony.svg"));
    EXPECT_NE(svg.find("<svg xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos);
    EXPECT_NE(svg.find("repeat: 13 pairs"), std::string::npos);

    // Off a terminal the default is the Pronto line alone.
    result = Run({"--port", sim->Path(), "learn", "--output", "sony.hex"});
    ASSERT_EQ(result.nExit, 0) << result.strErr;
    const std::string hex = ReadText(Dir().File("sony.hex"));
    EXPECT_EQ(hex.rfind("0000 0068 0000 000D ", 0), 0u) << hex;
    EXPECT_EQ(hex.find('\n'), hex.size() - 1);
}

TEST_F(Learn, UnmodulatedCodeIsWrittenInTheUnmodulatedProntoFormat)
{
    const std::unique_ptr<CSimProcess> sim = StartSim(2, "unmodulated");
    const CChildResult result = Run({"--port", sim->Path(), "learn", "--format", "json"});
    ASSERT_EQ(result.nExit, 0) << result.strErr;
    const CJsonObject json(result.strOut);
    EXPECT_EQ(json.Number("carrier_code"), 43);
    EXPECT_EQ(json.Number("frequency_hz"), 0);
    EXPECT_EQ(json.String("pronto").rfind("0100 002C ", 0), 0u) << json.String("pronto");
    ExpectConsistent(json);
    ExpectDurationsOf(json, "unmodulated");
}

TEST_F(Learn, CtrlCWhileWaitingCancelsAndTheDeviceIsBackAtItsPrompt)
{
    const std::unique_ptr<CSimProcess> sim = StartSim(2, "nec", nullptr); // nobody presses the key
    CChildProcess learn;
    ASSERT_TRUE(learn.Start(Command({"--port", sim->Path(), "learn", "--format", "json"}), Options()));
    ASSERT_TRUE(sim->WaitFor("armed\n"));
    ASSERT_TRUE(learn.WaitForErr("waiting for a signal", 5000));
    learn.Signal(SIGINT);
    const CChildResult result = learn.Wait(10000);
    EXPECT_EQ(result.nExit, 130);
    EXPECT_NE(result.strErr.find("User Abort"), std::string::npos) << result.strErr;
    EXPECT_EQ(CJsonObject(result.strOut).Number("status"), 108);
    EXPECT_FALSE(CJsonObject(result.strOut).Has("timing_table"));
    // The escape byte took the device out of its capture, back to its prompt.
    EXPECT_TRUE(sim->WaitFor("disarmed\n")) << sim->Report();
}

TEST_F(Learn, TheQuestionWithoutRepeatIsAnsweredInTheTerminal)
{
    struct Row {
        const char* name;
        const char* typed;
        long intro, repeat;
    };
    static constexpr Row rows[] = {
        {"2 and Enter: sent once", "2\n", 34, 0},
        {"Enter alone: continuous, as marked", "\n", 0, 34},
        {"q: closed without OK, which is continuous", "q\n", 0, 34},
    };
    const std::unique_ptr<CSimProcess> sim = StartSim(2, "nec-single");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CChildOptions options = Options();
        options.bInputPty = true;
        CChildProcess learn;
        ASSERT_TRUE(learn.Start(Command({"--port", sim->Path(), "learn", "--format", "json"}), options));
        ASSERT_TRUE(learn.WaitForErr("Enter for OK", 15000)) << learn.Err();
        EXPECT_NE(learn.Err().find("Signal Transmission"), std::string::npos);
        EXPECT_NE(learn.Err().find("This IR Signal does not contain any repeats of IR data."), std::string::npos);
        learn.Write(row.typed);
        const CChildResult result = learn.Wait(15000);
        ASSERT_EQ(result.nExit, 0) << result.strErr;
        const CJsonObject json(result.strOut);
        EXPECT_EQ(json.Number("intro_pairs"), row.intro);
        EXPECT_EQ(json.Number("repeat_pairs"), row.repeat);
    }
}

// "Don't ask me again" is kept in the profile, as a host keeps it: the next
// learn asks nothing and stores the code as answered; a reset asks again.
TEST_F(Learn, DontAskAgainIsRemembered)
{
    const std::unique_ptr<CSimProcess> sim = StartSim(2, "nec-single");
    CChildOptions options = Options();
    options.bInputPty = true;
    auto learn = [&](const char* typed) {
        CChildProcess child;
        EXPECT_TRUE(child.Start(Command({"--port", sim->Path(), "learn", "--format", "json"}), options));
        if (typed) {
            EXPECT_TRUE(child.WaitForErr("Enter for OK", 15000)) << child.Err();
            child.Write(typed);
        }
        return child.Wait(15000);
    };
    CChildResult result = learn("2d\n"); // sent once, and do not ask again
    ASSERT_EQ(result.nExit, 0) << result.strErr;
    EXPECT_EQ(CJsonObject(result.strOut).Number("repeat_pairs"), 0);
    EXPECT_NE(ReadText(ProfilePath()).find("DontAsk=1"), std::string::npos) << ReadText(ProfilePath());

    result = learn(nullptr);
    ASSERT_EQ(result.nExit, 0) << result.strErr;
    EXPECT_EQ(result.strErr.find("Signal Transmission"), std::string::npos) << result.strErr;
    EXPECT_EQ(CJsonObject(result.strOut).Number("intro_pairs"), 34);
    EXPECT_EQ(CJsonObject(result.strOut).Number("repeat_pairs"), 0);

    // An answer on the command line wins over the kept one and is not kept.
    result = Run({"--port", sim->Path(), "learn", "--format", "json", "--continuous"});
    EXPECT_EQ(CJsonObject(result.strOut).Number("repeat_pairs"), 34);
    EXPECT_NE(ReadText(ProfilePath()).find("Continuous=0"), std::string::npos) << ReadText(ProfilePath());

    ASSERT_EQ(Run({"prefs", "reset"}).nExit, 0);
    result = learn("\n");
    ASSERT_EQ(result.nExit, 0) << result.strErr;
    EXPECT_EQ(CJsonObject(result.strOut).Number("repeat_pairs"), 34);
}

TEST_F(Learn, TheQuestionIsAnsweredByOptionOrNotAskedWithoutATerminal)
{
    struct Row {
        const char* name;
        std::vector<std::string> options;
        long intro, repeat;
    };
    const Row rows[] = {
        {"--single", {"--single"}, 34, 0},
        {"--continuous", {"--continuous"}, 0, 34},
        {"no terminal: as a closed dialog", {}, 0, 34},
        {"--no-repeat: one frame sent once, no question", {"--no-repeat"}, 34, 0},
    };
    const std::unique_ptr<CSimProcess> sim = StartSim(2, "nec-single");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> args{"--port", sim->Path(), "learn", "--format", "json"};
        args.insert(args.end(), row.options.begin(), row.options.end());
        const CChildResult result = Run(args);
        ASSERT_EQ(result.nExit, 0) << result.strErr;
        EXPECT_EQ(result.strErr.find("Signal Transmission"), std::string::npos);
        const CJsonObject json(result.strOut);
        EXPECT_EQ(json.Number("intro_pairs"), row.intro);
        EXPECT_EQ(json.Number("repeat_pairs"), row.repeat);
    }
}

TEST_F(Learn, AnOversizedCodeIsPrintedWholeWithAWarningAndExitOne)
{
    const std::unique_ptr<CSimProcess> sim = StartSim(2, "long");
    const CChildResult result = Run({"--port", sim->Path(), "learn", "--format", "json"});
    EXPECT_EQ(result.nExit, 1);
    const CJsonObject json(result.strOut);
    EXPECT_EQ(json.Number("status"), 105);
    EXPECT_EQ(json.String("message"), "Invalid data words");
    EXPECT_GT(json.Number("intro_pairs") + json.Number("repeat_pairs"), 200);
    ExpectConsistent(json);
    EXPECT_NE(result.strErr.find("warning: Invalid data words (status 105"), std::string::npos) << result.strErr;
}

TEST_F(Learn, CtrlCAtTheQuestionCancelsTheLearn)
{
    const std::unique_ptr<CSimProcess> sim = StartSim(2, "nec-single");
    CChildOptions options = Options();
    options.bInputPty = true;
    CChildProcess learn;
    ASSERT_TRUE(learn.Start(Command({"--port", sim->Path(), "learn", "--format", "json"}), options));
    ASSERT_TRUE(learn.WaitForErr("Enter for OK", 15000)) << learn.Err();
    learn.Signal(SIGINT);
    const CChildResult result = learn.Wait(15000);
    EXPECT_EQ(result.nExit, 130);
    EXPECT_EQ(CJsonObject(result.strOut).Number("status"), 108);
    EXPECT_NE(result.strErr.find("User Abort"), std::string::npos) << result.strErr;
}

// With the optimisation off, 16 distinct durations fail with 104 and a hint
// that says how to turn it on; with it on the hint would be wrong.
TEST_F(Learn, TooManyDurationsFailWithAHintWhenTheOptimisationIsOff)
{
    const std::unique_ptr<CSimProcess> sim = StartSim(2, "many-durations");
    ASSERT_EQ(Run({"prefs", "set", "SignalOptimization=1"}).nExit, 0);
    CChildResult result = Run({"--port", sim->Path(), "learn", "--format", "json"});
    EXPECT_EQ(result.nExit, 1);
    EXPECT_EQ(CJsonObject(result.strOut).Number("status"), 104);
    EXPECT_NE(result.strErr.find("Invalid timing words"), std::string::npos) << result.strErr;
    EXPECT_NE(result.strErr.find("hint: signal optimisation is off; turn it on with `irlearner --profile " +
                                 ProfilePath() + " prefs set SignalOptimization=0`"),
              std::string::npos)
        << result.strErr;

    ASSERT_EQ(Run({"prefs", "set", "SignalOptimization=0"}).nExit, 0);
    result = Run({"--port", sim->Path(), "learn", "--format", "json"});
    EXPECT_EQ(result.strErr.find("hint:"), std::string::npos) << result.strErr;
}

} // namespace
