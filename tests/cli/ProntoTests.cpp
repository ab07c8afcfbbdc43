// Pronto hex codes: public protocols parse into the expected learner tables,
// malformed codes name the word that is wrong, and codes go to Pronto and
// back unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ircode/CodeBuilder.h"
#include "ircode/formats/Pronto.h"

using namespace ircode;

namespace {

constexpr const char* kNec =
    "0000 006D 0022 0002 0155 00AA 0015 0015 0015 0015 0015 0015 0015 0015 0015 0015 0015 0015 0015 0015 "
    "0015 0015 0015 0040 0015 0040 0015 0040 0015 0040 0015 0040 0015 0040 0015 0040 0015 0040 0015 0040 "
    "0015 0015 0015 0040 0015 0015 0015 0015 0015 0015 0015 0040 0015 0015 0015 0015 0015 0040 0015 0015 "
    "0015 0040 0015 0040 0015 0040 0015 0015 0015 0040 0015 05F7 0155 0055 0015 0E47";
constexpr const char* kRc5 =
    "0000 0073 0000 000A 0020 0020 0040 0020 0020 0020 0020 0040 0040 0040 0020 0020 0020 0020 0040 0040 "
    "0040 0040 0020 0C80";
constexpr const char* kSony12 =
    "0000 0067 0000 000D 0060 0018 0030 0018 0018 0018 0030 0018 0018 0018 0030 0018 0018 0018 0018 0018 "
    "0030 0018 0018 0018 0018 0018 0018 0018 0018 0413";
constexpr const char* kUnmodulated = "0100 0064 0004 0000 0174 00BA 0017 0017 0017 0046 0017 067C";

bool Learned(const std::string& text, CLearnedCode& code, std::string& error)
{
    CProntoCode pronto;
    CTimedCode timed;
    return ParsePronto(text, pronto, error) && ProntoToTimed(pronto, timed, error) &&
           BuildLearnedCode(timed, code, error);
}

TEST(Pronto, PublicProtocolsParseIntoTheExpectedTables)
{
    struct Row {
        const char* name;
        const char* pronto;
        unsigned carrier;
        unsigned intro, repeat;
        std::vector<unsigned> table;
    };
    const Row rows[] = {
        {"NEC 38 kHz: frame once, then the repeat code", kNec, 105, 34, 2, {21, 64, 85, 170, 341, 1527, 3655}},
        {"RC5 36 kHz: repeat only", kRc5, 111, 0, 10, {32, 64, 3200}},
        {"Sony 12-bit 40 kHz", kSony12, 99, 0, 13, {24, 48, 96, 1043}},
        {"unmodulated: rescaled to the 10.75 us unit", kUnmodulated, 43, 4, 0, {52, 157, 417, 835, 3725}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CLearnedCode code;
        std::string error;
        ASSERT_TRUE(Learned(row.pronto, code, error)) << error;
        EXPECT_EQ(code.nCarrierCode, row.carrier);
        EXPECT_EQ(code.nIntroPairs, row.intro);
        EXPECT_EQ(code.nRepeatPairs, row.repeat);
        EXPECT_EQ(code.timingTable, row.table);
        ASSERT_EQ(code.indexSequence.size(), 2 * size_t{row.intro + row.repeat});
    }
}

TEST(Pronto, IndexSequenceReadsBackTheDurations)
{
    CProntoCode pronto;
    std::string error;
    ASSERT_TRUE(ParsePronto(kNec, pronto, error));
    CLearnedCode code;
    CTimedCode timed;
    ASSERT_TRUE(ProntoToTimed(pronto, timed, error));
    ASSERT_TRUE(BuildLearnedCode(timed, code, error));
    std::vector<unsigned> expected = pronto.intro;
    expected.insert(expected.end(), pronto.repeat.begin(), pronto.repeat.end());
    EXPECT_EQ(DurationsPeriods(code), expected);
}

TEST(Pronto, MalformedCodesNameTheWrongWord)
{
    struct Row {
        const char* name;
        const char* text;
        const char* errorPart;
    };
    static constexpr Row rows[] = {
        {"empty", "  \n", "empty"},
        {"too few words", "0000 006D 0001", "at least 4 words"},
        {"counts that do not match the words", "0000 006D 0002 0000 0010 0020 0030", "3 timing words follow"},
        {"counts that promise nothing", "0000 006D 0000 0000", "no burst pairs"},
        {"zero frequency word", "0000 0000 0001 0000 0010 0020", "word 2"},
        {"a word that is not hex", "0000 006D 0001 0000 00G0 0020", "word 5 '00G0'"},
        {"a word of the wrong length", "0000 006D 0001 0000 010 0020", "word 5 '010'"},
        {"a format without raw timings", "5000 006D 0001 0000 0010 0020", "word 1 is 5000"},
        {"a zero duration", "0000 006D 0001 0000 0010 0000", "word 6 is 0000"},
        {"bytes that are not text are shown escaped", "\x01\xff", "word 1 '\\x01\\xFF'"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CProntoCode pronto;
        std::string error;
        EXPECT_FALSE(ParsePronto(row.text, pronto, error));
        EXPECT_NE(error.find(row.errorPart), std::string::npos) << error;
    }
}

TEST(Pronto, CarriersOutsideTheLearnersRangeAreRefused)
{
    struct Row {
        const char* name;
        const char* text;
        bool accepted;
    };
    static constexpr Row rows[] = {
        {"91 kHz is code 43, which means no carrier", "0000 002D 0001 0000 0010 0020", false},
        {"code 44 is the fastest carrier", "0000 002E 0001 0000 0010 0020", true},
        {"code 254", "0000 0107 0001 0000 0010 0020", true},
        {"code 255 is beyond the measured range", "0000 0108 0001 0000 0010 0020", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CProntoCode pronto;
        CTimedCode timed;
        std::string error;
        ASSERT_TRUE(ParsePronto(row.text, pronto, error)) << error;
        EXPECT_EQ(ProntoToTimed(pronto, timed, error), row.accepted) << error;
    }
}

// Every carrier code and every duration survive learner -> Pronto -> learner.
TEST(Pronto, LearnerUnitsSurviveTheRoundTrip)
{
    for (unsigned carrier = 43; carrier <= 254; ++carrier) {
        SCOPED_TRACE(carrier);
        CTimedCode timed;
        timed.nCarrierCode = carrier;
        timed.intro = {1, 2, 3, 21, 64, 170, 341};
        timed.intro.push_back(32767);
        timed.repeat = {5, 999, 1000, 32766};
        CProntoCode pronto;
        std::string error;
        ASSERT_TRUE(ParsePronto(FormatPronto(TimedToPronto(timed)), pronto, error)) << error;
        EXPECT_EQ(pronto.bModulated, carrier != 43);
        CTimedCode back;
        ASSERT_TRUE(ProntoToTimed(pronto, back, error)) << error;
        EXPECT_EQ(back.nCarrierCode, carrier);
        EXPECT_EQ(back.intro, timed.intro);
        EXPECT_EQ(back.repeat, timed.repeat);
    }
}

TEST(Pronto, WritesUpperCaseWordsWithTheFrequencyWordOfTheCarrier)
{
    CLearnedCode code;
    code.nCarrierCode = 105;
    code.nIntroPairs = 0;
    code.nRepeatPairs = 2;
    code.timingTable = {21, 64, 341};
    code.indexSequence = {2, 1, 0, 1};
    EXPECT_EQ(FormatPronto(TimedToPronto(TimedFromLearned(code))), "0000 006D 0000 0002 0155 0040 0015 0040");
}

} // namespace
