// The learn command's output forms on plain data: the JSON object key by
// key, the failure object, the text report, and the units behind them.
#include <gtest/gtest.h>

#include <string>

#include "cli/core/JsonOutput.h"
#include "cli/core/TextReport.h"
#include "ircode/LearnedCode.h"
#include "tests/formats/FormatFixtures.h"

using namespace ircode;

namespace {

TEST(LearnJson, CarriesEveryFieldInItsOrder)
{
    EXPECT_EQ(FormatLearnJson(100, "Success", SmallLearnedCode(), "0000 006D 0001 0002 0156 0040 0016 0040 0016 0016"),
              "{\n"
              "  \"status\": 100,\n"
              "  \"message\": \"Success\",\n"
              "  \"carrier_code\": 105,\n"
              "  \"frequency_hz\": 38095,\n"
              "  \"intro_pairs\": 1,\n"
              "  \"repeat_pairs\": 2,\n"
              "  \"timing_table\": [22, 64, 342],\n"
              "  \"index_sequence\": [2, 1, 0, 1, 0, 0],\n"
              "  \"durations_us\": [8978, 1680, 578, 1680, 578, 578],\n"
              "  \"intro_us\": [8978, 1680],\n"
              "  \"repeat_us\": [578, 1680, 578, 578],\n"
              "  \"pronto\": \"0000 006D 0001 0002 0156 0040 0016 0040 0016 0016\"\n"
              "}\n");
}

TEST(LearnJson, FailureCarriesStatusAndMessageOnly)
{
    EXPECT_EQ(FormatFailureJson(108, "User Abort"), "{\n  \"status\": 108,\n  \"message\": \"User Abort\"\n}\n");
}

TEST(LearnJson, StringsAreEscaped) { EXPECT_EQ(JsonString("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\n\\u0001\""); }

TEST(LearnedCode, UnitsFollowTheCarrierCode)
{
    struct Row {
        const char* name;
        unsigned carrier;
        int hz;
        const char* described;
        long firstUs; // of a 100-period duration
    };
    static constexpr Row rows[] = {
        {"38 kHz", 105, 38095, "38.1 kHz (code 105)", 2625},
        {"no carrier", 43, 0, "none (code 43)", 1075},
        {"fastest", 44, 90909, "90.9 kHz (code 44)", 1100},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CLearnedCode code;
        code.nCarrierCode = row.carrier;
        code.timingTable = {100};
        code.indexSequence = {0, 0};
        EXPECT_EQ(FrequencyHz(row.carrier), row.hz);
        EXPECT_EQ(DescribeCarrier(row.carrier), row.described);
        EXPECT_EQ(DurationsUs(code).front(), row.firstUs);
    }
}

// Long captures keep only the low byte of their counts; the index sequence
// decides how many pairs there are.
TEST(LearnedCode, SplitFitsTheHeaderCountsToThePairs)
{
    struct Row {
        const char* name;
        unsigned intro, repeat;
        size_t pairs;
        int expectIntro, expectRepeat;
    };
    static constexpr Row rows[] = {
        {"continuous", 0, 3, 3, 0, 3},
        {"single", 3, 0, 3, 3, 0},
        {"intro and repeat", 1, 2, 3, 1, 2},
        {"counts wrapped past 255", 44, 0, 300, 300, 0},
        {"repeat count above the pairs", 0, 9, 3, 0, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CLearnedCode code;
        code.nIntroPairs = row.intro;
        code.nRepeatPairs = row.repeat;
        code.indexSequence.assign(2 * row.pairs, 0);
        int intro = -1, repeat = -1;
        SplitPairs(code, intro, repeat);
        EXPECT_EQ(intro, row.expectIntro);
        EXPECT_EQ(repeat, row.expectRepeat);
    }
}

TEST(TextReport, ShowsCarrierPairsTableAndPronto)
{
    const std::string text = FormatTextReport(SmallLearnedCode(), "0000 006D");
    for (const char* part : {"carrier:      38.1 kHz (code 105)", "intro:        1 pair (mark/space us):\n  8978/1680",
                             "repeat:       2 pairs (mark/space us):\n  578/1680 578/578", "timing table: 3 values",
                             "       2       342      8977.5", "pronto:\n0000 006D\n"}) {
        SCOPED_TRACE(part);
        EXPECT_NE(text.find(part), std::string::npos) << text;
    }
}

} // namespace
