// Durations to a learned code: the table, the index sequence and the header
// counts; near-equal durations grouped (DurationTable's grouping) only when
// more than 15 are distinct; codes the learner cannot hold refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ircode/CodeBuilder.h"

using namespace ircode;

namespace {

// Durations at carrier code 105, all of them the repeat part.
CTimedCode RepeatOf(const std::vector<unsigned>& durations)
{
    CTimedCode timed;
    timed.nCarrierCode = 105;
    timed.repeat = durations;
    return timed;
}

TEST(BuildLearnedCode, TablesDistinctDurationsAndIndexesEachPair)
{
    CTimedCode timed;
    timed.nCarrierCode = 105;
    timed.intro = {341, 170, 21, 64};
    timed.repeat = {21, 21, 21, 1500};
    CLearnedCode code;
    std::string error;
    CBuildReport report;
    ASSERT_TRUE(BuildLearnedCode(timed, code, error, &report)) << error;
    EXPECT_EQ(code.nCarrierCode, 105u);
    EXPECT_EQ(code.nIntroPairs, 2u);
    EXPECT_EQ(code.nRepeatPairs, 2u);
    EXPECT_EQ(code.timingTable, (std::vector<unsigned>{21, 64, 170, 341, 1500}));
    EXPECT_EQ(code.indexSequence, (std::vector<unsigned>{3, 2, 0, 1, 0, 0, 0, 4}));
    EXPECT_FALSE(report.bGrouped);
}

// Fifteen distinct durations, jittered by one or two, are kept exactly: the
// grouping only runs when the table would not hold the code.
TEST(BuildLearnedCode, GroupsOnlyBeyondFifteenDistinctDurations)
{
    struct Row {
        const char* name;
        std::vector<unsigned> durations;
        bool grouped;
        std::vector<unsigned> table;
    };
    const Row rows[] = {
        {"15 distinct: as given",
         {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 150},
         false,
         {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150}},
        {"16 distinct, jittered pairs: grouped to the more frequent member",
         {100, 101, 100, 200, 201, 200, 300, 302, 300, 400, 403, 400,
          500, 505, 500, 600, 607, 600, 700, 709, 700, 800, 811, 800},
         true,
         {100, 200, 300, 400, 500, 600, 700, 800}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CLearnedCode code;
        std::string error;
        CBuildReport report;
        ASSERT_TRUE(BuildLearnedCode(RepeatOf(row.durations), code, error, &report)) << error;
        EXPECT_EQ(report.bGrouped, row.grouped);
        EXPECT_EQ(code.timingTable, row.table);
        for (size_t i = 0; i < row.durations.size(); ++i)
            EXPECT_NEAR(double(code.timingTable.at(code.indexSequence[i])), double(row.durations[i]),
                        row.durations[i] / 8.0 + 1);
    }
}

TEST(BuildLearnedCode, RefusesCodesTheLearnerCannotHold)
{
    struct Row {
        const char* name;
        std::vector<unsigned> durations;
        const char* errorPart;
    };
    std::vector<unsigned> sixteenApart;
    for (unsigned i = 0; i < 16; ++i) sixteenApart.push_back(100 * (i + 1) * (i + 1));
    std::vector<unsigned> longFrame(2 * 250, 20);
    longFrame[1] = 40;
    const std::vector<unsigned> oneDuration(2 * 250, 20);
    // A mode2 file of 8000 pairs, every duration its own: grouping folds them.
    std::vector<unsigned> allDistinct;
    for (unsigned i = 0; i < 2 * 8000; ++i) allDistinct.push_back(100 + i);
    const Row rows[] = {
        {"16 well separated durations still 16 after grouping", sixteenApart, "at most 15"},
        {"an odd number of durations", {10, 20, 30}, "whole mark/space pairs"},
        {"a frame longer than its length byte can state", longFrame,
         "the code has 250 pairs and 2 durations, a frame of 264 bytes; the learner sends at most 255"},
        {"a long frame of one duration", oneDuration, "the code has 250 pairs and 1 duration, a frame of 262 bytes"},
        {"a long frame of distinct durations, grouped", allDistinct,
         "the code has 8000 pairs and 16000 distinct durations (1 after grouping), a frame of 8012 bytes"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CLearnedCode code;
        std::string error;
        EXPECT_FALSE(BuildLearnedCode(RepeatOf(row.durations), code, error));
        EXPECT_NE(error.find(row.errorPart), std::string::npos) << error;
    }
}

} // namespace
