// The commands around inference, run as a user runs them: decode's inferred
// IRP built by encode --irp in every format, kept by protocols add (with
// XDG_CONFIG_HOME in the test's folder) and named by decode afterwards;
// IRPs refused with their column; decode --diff marking the changed byte.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/cli/CliFixture.h"
#include "tests/support/JsonSchema.h"

namespace {

// A 48-bit air-conditioner frame (bytes and their complements), twice with
// a 5.2 ms gap, as +mark -space microseconds; temperature is byte 3.
std::string AcFrame(unsigned temperature)
{
    const unsigned bytes[] = {0xB2, 0x4D, 0x1F, 0xE0, temperature, 0xFFu - temperature};
    std::string frame = "+4400 -4400";
    for (unsigned byte : bytes)
        for (int bit = 7; bit >= 0; --bit) frame += (byte >> bit & 1) ? " +550 -1650" : " +550 -550";
    frame += " +550 -5200";
    std::string text = frame + " " + frame;
    return text.substr(0, text.size() - 6) + "\n"; // ends at the last mark
}

class InferenceCommands : public CCliTest {
protected:
    // The fixture's XDG_CONFIG_HOME, or another folder.
    CChildResult RunWithConfig(const std::vector<std::string>& args, const std::string& input = "",
                               const std::string& config = "config")
    {
        CChildOptions options = Options(input);
        options.env.push_back("XDG_CONFIG_HOME=" + Dir().File(config));
        return RunChild(Command(args), options);
    }

    // The "irp" of the first inferred signal in decode's JSON.
    std::string InferredIrp(const std::string& input)
    {
        const CChildResult json = RunWithConfig({"decode", "--format", "json"}, input);
        EXPECT_EQ(SchemaErrors(json.strOut), "");
        const std::string key = "\"inferred\": {\"irp\": \"";
        const size_t at = json.strOut.find(key);
        if (at == std::string::npos) {
            ADD_FAILURE() << json.strOut << json.strErr;
            return "";
        }
        const size_t start = at + key.size();
        return json.strOut.substr(start, json.strOut.find('"', start) - start);
    }
};

// A frame no coding explains is given as its durations, with no unit; its
// JSON stays inside the schema.
TEST_F(InferenceCommands, AFrameOfPlainDurationsHasNoUnit)
{
    // A toy's frame as the learner gave it back: no one unit divides it.
    const std::string frame = "+840 -394 +420 -394 +420 -394 +420 -394 +420 -814 +420 -4148 +3754 -814 +2520 -814 "
                              "+420 -814 +420 -2074 +840 -1234 +2520 -814 +420 -814 +420 -2074 +840\n";
    const CChildResult json = RunWithConfig({"decode", "--format", "json"}, frame);
    EXPECT_EQ(SchemaErrors(json.strOut), "");
    EXPECT_NE(json.strOut.find("\"coding\": \"plain durations\""), std::string::npos) << json.strOut;
    EXPECT_NE(json.strOut.find("\"unit_us\": 0"), std::string::npos) << json.strOut;
}

TEST_F(InferenceCommands, AnInferredIrpIsBuiltSavedAndNamedAfterwards)
{
    const std::string irp = InferredIrp(AcFrame(0x16));
    ASSERT_FALSE(irp.empty());
    // encode --irp renders it as encode renders the same IRP from a protocol file.
    {
        std::ofstream(Dir().File("ac.irp")) << "Ac = " << irp << "\n";
    }
    for (const char* format : {"text", "json", "pronto"}) {
        SCOPED_TRACE(format);
        const CChildResult direct = RunWithConfig({"encode", "--format", format, "--irp", irp});
        const CChildResult filed = RunWithConfig({"--protocols", "ac.irp", "encode", "--format", format, "Ac"});
        ASSERT_EQ(direct.nExit, 0) << direct.strErr;
        if (std::string(format) == "json") {
            EXPECT_EQ(SchemaErrors(direct.strOut), "");
        }
        // The same code; only the decode under it differs (inferred, or named Ac).
        const auto pronto = [](const std::string& out) {
            const size_t at = out.find("0000 006D");
            return at == std::string::npos ? std::string() : out.substr(at, out.find_first_of("\"\n", at) - at);
        };
        EXPECT_FALSE(pronto(direct.strOut).empty()) << direct.strOut;
        EXPECT_EQ(pronto(direct.strOut), pronto(filed.strOut));
    }
    // Kept as a user protocol, it names the capture and builds other values.
    const CChildResult added = RunWithConfig({"protocols", "add", "MyAc", irp});
    ASSERT_EQ(added.nExit, 0) << added.strErr;
    EXPECT_NE(added.strOut.find(Dir().File("config/irlearner/protocols.irp")), std::string::npos) << added.strOut;
    const CChildResult named = RunWithConfig({"decode"}, AcFrame(0x16));
    EXPECT_EQ(named.strOut.rfind("line 1: MyAc", 0), 0u) << named.strOut;
    const CChildResult warmer = RunWithConfig({"encode", "--format", "pronto", "MyAc", "B4=23"});
    ASSERT_EQ(warmer.nExit, 0) << warmer.strErr;
    const CChildResult read = RunWithConfig({"decode"}, warmer.strOut);
    // Its complement follows as the IRP works it out: B5 is its default.
    EXPECT_EQ(read.strOut, "line 1: MyAc B4=23\n");
    // Without the user's folder the protocol is unknown again.
    const CChildResult elsewhere = RunWithConfig({"decode"}, AcFrame(0x16), "elsewhere");
    EXPECT_EQ(elsewhere.strOut.rfind("line 1: no protocol fits; inferred: ", 0), 0u) << elsewhere.strOut;
    // A name the file holds already is not added twice.
    const CChildResult again = RunWithConfig({"protocols", "add", "MyAc", irp});
    EXPECT_EQ(again.nExit, 1);
    EXPECT_NE(again.strErr.find("MyAc is defined there already"), std::string::npos) << again.strErr;
}

struct CRefusal {
    const char* name;
    std::vector<std::string> args;
    const char* error; // in standard error
};

TEST_F(InferenceCommands, IrpsThatDoNotParseOrLeaveAValueUnboundAreRefusedWithTheColumn)
{
    const std::string ok = "{38k,564}<1,-1|1,-3>(16,-8,D:8,~D:8,1,^108m)";
    const CRefusal refusals[] = {
        {"encode: a bracket missing", {"encode", "--irp", ok.substr(0, ok.size() - 1)}, "--irp: column 44: "},
        {"encode: D without a value", {"encode", "--irp", ok + "[D:0..255]"}, "--irp: column 28: D is unbound"},
        {"encode: a value out of range", {"encode", "--irp", ok + "[D:0..255]", "D=300"}, "out of range"},
        {"add: a bracket missing", {"protocols", "add", "X", ok.substr(0, ok.size() - 1)}, "add: column 44: "},
        {"add: D without a range", {"protocols", "add", "X", ok}, "add: column 28: D is unbound"},
        {"add: a name no file can hold", {"protocols", "add", "=X", ok + "[D:0..255]"}, "is not a protocol name"},
        {"add: a line break in the IRP", {"protocols", "add", "X", ok + "\n@alias NEC1"}, "control character"},
    };
    for (const CRefusal& row : refusals) {
        SCOPED_TRACE(row.name);
        const CChildResult result = RunWithConfig(row.args);
        EXPECT_EQ(result.nExit, 2) << result.strOut;
        EXPECT_NE(result.strErr.find(row.error), std::string::npos) << result.strErr;
    }
    // Nothing was written by the refusals.
    EXPECT_FALSE(std::ifstream(Dir().File("config/irlearner/protocols.irp")).good());
    // Given its value, the same IRP renders.
    const CChildResult given = RunWithConfig({"encode", "--format", "pronto", "--irp", ok + "[D:0..255]", "D=7"});
    EXPECT_EQ(given.nExit, 0) << given.strErr;
}

TEST_F(InferenceCommands, DiffMarksTheByteASettingMoved)
{
    {
        std::ofstream(Dir().File("a.txt")) << AcFrame(0x16);
        std::ofstream(Dir().File("b.txt")) << AcFrame(0x17);
    }
    const CChildResult diff = Run({"decode", "--diff", "a.txt", "b.txt"});
    ASSERT_EQ(diff.nExit, 0) << diff.strErr;
    // LSB first: 0x16 sent MSB first reads 0x68, 0x17 reads 0xE8; its
    // complement moves with it.
    EXPECT_NE(diff.strOut.find("section 1 byte  5: 68 E8  * 1.......\n"), std::string::npos) << diff.strOut;
    EXPECT_NE(diff.strOut.find("section 1 byte  6: 97 17  * 0.......\n"), std::string::npos) << diff.strOut;
    EXPECT_NE(diff.strOut.find("section 1 byte  4: 07 07\n"), std::string::npos) << diff.strOut;
    EXPECT_NE(diff.strOut.find("2 byte(s) differ"), std::string::npos) << diff.strOut;
    // analyze's learned code carries the inference too, in its text and in
    // JSON the schema holds (the fixture checks it).
    const CChildResult analyzed = Run({"analyze", "--format", "json", "a.txt"});
    EXPECT_NE(analyzed.strOut.find("\"decoded\": [],\n  \"inferred\": {\"irp\": \"{"), std::string::npos)
        << analyzed.strOut << analyzed.strErr;
    const CChildResult shown = Run({"analyze", "a.txt"});
    EXPECT_NE(shown.strOut.find("  section 1: 48 bits, 6 bytes 4D B2 F8 07 68 97, complement pairs in byte 6\n"),
              std::string::npos)
        << shown.strOut;
    // Two keys of one remote, named FILE:KEY.
    ASSERT_EQ(Run({"convert", "a.txt", "-o", "ac.json"}).nExit, 0);
    const CChildResult keys = Run({"decode", "--diff", "ac.json:code", "b.txt"});
    EXPECT_NE(keys.strOut.find("section 1 byte  5: 68 E8  * 1.......\n"), std::string::npos)
        << keys.strOut << keys.strErr;
    const CChildResult missing = Run({"decode", "--diff", "ac.json:cool_23", "b.txt"});
    EXPECT_EQ(missing.nExit, 1);
    EXPECT_NE(missing.strErr.find("ac.json has no key 'cool_23'; its keys: code"), std::string::npos) << missing.strErr;
    const CChildResult json = Run({"decode", "--format", "json", "--diff", "a.txt", "b.txt"});
    EXPECT_NE(
        json.strOut.find("\"changes\": [{\"section\": 1, \"byte\": 5, \"a\": 104, \"b\": 232, \"changed_bits\": 128}, "
                         "{\"section\": 1, \"byte\": 6"),
        std::string::npos)
        << json.strOut;
}

} // namespace
