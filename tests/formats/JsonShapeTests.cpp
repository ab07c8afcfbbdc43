// The one JSON shape: the shipped schema holds what every code and key must
// carry (and refuses what breaks it), the json row writes keys of every kind
// to it, and files written before it read as they did.
#include <gtest/gtest.h>

#include <string>

#include "ircode/formats/Format.h"
#include "tests/support/JsonSchema.h"

using namespace ircode;

namespace {

using nlohmann::json;

// Checks JSON documents against the shipped schema, then checks that the json row's writer and
// reader agree with it. Hand-written fragments are joined into whole documents and judged by
// CJsonSchema::Check, whose empty error list means the document holds. The writer test starts from
// Flipper and Pronto text, so its keys come through the real readers before they are written,
// checked and read back. kLearned has no braces around its members because the tests add further
// ones before closing the object.
constexpr const char* kLearned = R"("status": 100, "message": "Success", "carrier_code": 105, "frequency_hz": 38095,
    "intro_pairs": 1, "repeat_pairs": 1, "timing_table": [22, 64, 342], "index_sequence": [2, 1, 0, 1],
    "durations_us": [8978, 1680, 578, 1680], "pronto": "0000 006D 0001 0001 0156 0040 0016 0040")";

struct CShapeCase {
    const char* name;
    std::string document;
    bool bKeeps;
};

TEST(JsonShape, SchemaHoldsTheSignalOfEveryCodeAndKey)
{
    const std::string learned = kLearned;
    // The same code as kLearned, split by its pair counts: one intro pair takes 8978 and 1680, one
    // repeat pair takes 578 and 1680. The table counts carrier periods, about 26.25 us each at
    // 38095 Hz: index 2 is 342 periods, or 8978 us, and index 0 is 22 periods, or 578 us.
    const std::string signal = R"("intro_us": [8978, 1680], "repeat_us": [578, 1680])";
    const std::string fit = R"({"protocol": "NEC", "address": 4, "command": 8, "name": "NEC1", "parameters": {"D": 4,
        "F": 8}, "repeat_decoded": true, "toggle": false, "partial": false})";
    const std::string parsed = R"("parsed": {"protocol": "NEC", "address": "04 00 00 00", "command": "08 00 00 00"})";
    // Several refused cases sit beside an accepted one that differs in a field or two, so a
    // failure points to one rule. The learned code without intro_us and repeat_us is refused while
    // the same code with them holds; a parsed key needs a signal or no_signal beside it; and a
    // decode line carries decoded or error but not both, with lines counted from 1.
    const CShapeCase cases[] = {
        {"a learned code with its signal", "{" + learned + ", " + signal + ", \"decoded\": [" + fit + "]}", true},
        {"a learned code as learn wrote it before", "{" + learned + ", \"decoded\": []}", false},
        {"a learned code with a field of no one's", "{" + learned + ", " + signal + ", \"colour\": 1}", false},
        {"a fit without its partial flag",
         "{" + learned + ", " + signal + R"(, "decoded": [{"protocol": "NEC", "address": 4, "command": 8,
          "name": "NEC1", "parameters": {}, "repeat_decoded": true, "toggle": false}]})",
         false},
        {"a learned code with what infer adds",
         "{" + learned + ", " + signal + R"(, "inferred": {"why": "its 3 durations are too few to hold bits"}})", true},
        {"a failed learn", R"({"status": 3, "message": "Timed out"})", true},
        {"a remote of keys of every kind",
         R"({"remote": "tv", "keys": [{"name": "a", )" + learned + ", " + signal +
             R"(}, {"name": "b", "frequency_hz": 36000, "intro_us": [889, 889], "repeat_us": [],
             "ending_us": [500, 500]}, {"name": "c", "frequency_hz": 38400, )" +
             signal + R"(, "signal_from": "parsed", )" + parsed + R"(}, {"name": "d", "no_signal": "out of range", )" +
             parsed + "}]}",
         true},
        {"a parsed key alone, as convert wrote it before",
         R"({"remote": "tv", "keys": [{"name": "c", )" + parsed + "}]}", false},
        {"a key without a carrier", R"({"remote": "tv", "keys": [{"name": "b", "intro_us": [889, 889],
         "repeat_us": []}]})",
         false},
        {"a duration of 0", R"({"remote": "tv", "keys": [{"name": "b", "frequency_hz": 0, "intro_us": [0, 889],
         "repeat_us": []}]})",
         false},
        {"decode's line", R"({"line": 3, "decoded": [)" + fit + R"(], "more": 2, "then": [[]]})", true},
        {"decode's line of an error", R"({"line": 3, "error": "not a signal"})", true},
        {"decode's line that is both", R"({"line": 3, "decoded": [], "error": "not a signal"})", false},
        {"decode's explanation", R"({"line": 1, "protocol": "NEC1", "fits": false, "why": "too short"})", true},
        {"decode's line 0", R"({"line": 0, "decoded": []})", false},
    };
    for (const CShapeCase& row : cases) {
        SCOPED_TRACE(row.name);
        // A malformed document throws here and fails the test, so a case meant to be refused
        // cannot pass merely because its text is not JSON.
        const json document = json::parse(row.document);
        const std::vector<std::string> errors = CJsonSchema::Shipped().Check(document);
        EXPECT_EQ(errors.empty(), row.bKeeps) << (errors.empty() ? "kept" : errors.front());
    }
}

// A key of each kind the json row writes: the learner's code, a signal from
// another format, a Pronto code, a parsed entry the protocol builds and one
// it cannot.
TEST(JsonShape, WriterKeepsToItAndParsedEntriesStayParsed)
{
    // The keys land in file order, parsed, unbuilt, raw, and the checks below rely on it when they
    // index 0 and 1.
    const std::string flipper = "Filetype: IR signals file\nVersion: 1\n"
                                "#\nname: parsed\ntype: parsed\nprotocol: NEC\naddress: 04 00 00 00\n"
                                "command: 08 00 00 00\n"
                                "#\nname: unbuilt\ntype: parsed\nprotocol: SIRC15\naddress: FA 19 00 00\n"
                                "command: 01 00 00 00\n"
                                "#\nname: raw\ntype: raw\nfrequency: 38000\nduty_cycle: 0.330000\n"
                                "data: 9000 4500 560 560 560 1690 560\n";
    CRemote remote;
    std::string error;
    ASSERT_TRUE(FindFormat("flipper")->pfnRead(flipper, remote, error)) << error;
    CRemote pronto;
    ASSERT_TRUE(FindFormat("pronto")->pfnRead("0000 006D 0001 0001 0156 0040 0016 0040", pronto, error)) << error;
    remote.keys.push_back(pronto.keys.front());
    remote.keys.back().named.strName = "pronto";

    std::string text;
    CFormatNotes notes;
    ASSERT_TRUE(FindFormat("json")->pfnWrite(remote, {}, text, notes, error)) << error;
    const std::vector<std::string> errors = CJsonSchema::Shipped().Check(json::parse(text));
    // The streamed part runs only when the expectation fails, so errors.front() is not called on
    // an empty list.
    EXPECT_TRUE(errors.empty()) << errors.front() << "\n" << text;
    const json written = json::parse(text);
    EXPECT_EQ(written["keys"][0]["signal_from"], "parsed");
    // The NEC repeat frame is a 9024 us mark, a 2256 us space and a 564 us mark, 11844 us
    // together; the gap of 96156 us fills it up to 108000 us.
    EXPECT_EQ(written["keys"][0]["repeat_us"], json::parse("[9024, 2256, 564, 96156]"));
    EXPECT_TRUE(written["keys"][1].contains("no_signal"));

    // Read back, the parsed entry is the key again, not the signal built
    // from it: the .ir file comes out as it went in.
    CRemote back;
    ASSERT_TRUE(FindFormat("json")->pfnRead(text, back, error)) << error;
    // The loop indexes both lists by one position, so a lost key has to stop the test here.
    ASSERT_EQ(back.keys.size(), remote.keys.size());
    for (size_t i = 0; i < back.keys.size(); ++i) {
        SCOPED_TRACE(back.keys[i].Name());
        EXPECT_EQ(back.keys[i].parsed.has_value(), remote.keys[i].parsed.has_value());
        EXPECT_EQ(back.keys[i].Signal().introUs, remote.keys[i].Signal().introUs);
        EXPECT_EQ(back.keys[i].Signal().repeatUs, remote.keys[i].Signal().repeatUs);
    }
}

// Files written before every code carried its signal read as they did.
TEST(JsonShape, FilesOfTheEarlierShapeStillRead)
{
    struct COldFile {
        const char* name;
        std::string text;
        size_t nIntro; // durations of the first key's intro
        bool bParsed;
    };
    // The second file expects 0 intro durations: a parsed entry alone is read without a signal
    // being built into introUs. The third keeps both its own two durations and the parsed entry,
    // and it has no repeat_us, which the reader must accept as missing.
    const COldFile files[] = {
        {"learn's object", std::string("{") + kLearned + ", \"decoded\": []}", 2, false},
        {"a parsed key alone",
         R"({"remote": "tv", "keys": [{"name": "c", "parsed": {"protocol": "NEC", "address": "04 00 00 00",
         "command": "08 00 00 00"}}]})",
         0, true},
        {"a parsed key with a signal of its own",
         R"({"remote": "tv", "keys": [{"name": "c", "frequency_hz": 38000, "intro_us": [9000, 4500],
         "parsed": {"protocol": "NEC", "address": "04 00 00 00", "command": "08 00 00 00"}}]})",
         2, true},
    };
    for (const COldFile& row : files) {
        SCOPED_TRACE(row.name);
        CRemote remote;
        std::string error;
        ASSERT_TRUE(FindFormat("json")->pfnRead(row.text, remote, error)) << error;
        ASSERT_EQ(remote.keys.size(), 1u);
        const CRemoteKey& key = remote.keys.front();
        EXPECT_EQ(key.parsed.has_value(), row.bParsed);
        EXPECT_EQ(key.learned ? 2u : key.Signal().introUs.size(), row.nIntro);
    }
}

} // namespace
