// The timing table on plain arrays: tabling, the 15-entry limit, grouping
// and representatives, and the room of the counts and the map.
#include <gtest/gtest.h>

#include <vector>

#include "ircode/analysis/DurationTable.h"

using namespace ircode;

namespace {

// Pulse buffers and work arrays as the learner holds them, with guard words
// after the counts and the map so that a write past their room shows.
struct CBuffers {
    static constexpr int kGuard = 0x5A5A5A5A;
    CBuffers(std::vector<int> marksIn, std::vector<int> spacesIn)
        : marks(std::move(marksIn)), spaces(std::move(spacesIn))
    {
        for (int& g : countsGuard) g = kGuard;
        for (unsigned& g : mapGuard) g = kGuard;
    }
    DurationTable::tagWorkArea Work() { return {marks.data(), spaces.data(), counts, map}; }
    bool GuardsIntact() const
    {
        for (int g : countsGuard)
            if (g != kGuard) return false;
        for (unsigned g : mapGuard)
            if (g != unsigned(kGuard)) return false;
        return true;
    }
    std::vector<int> marks, spaces;
    int counts[DurationTable::kRoom] = {};
    int countsGuard[8];
    unsigned map[DurationTable::kRoom] = {};
    unsigned mapGuard[8];
};

std::vector<int> Steps(int from, int to, int step)
{
    std::vector<int> out;
    for (int v = from; v <= to; v += step) out.push_back(v);
    return out;
}

TEST(DurationTableTest, FifteenDistinctDurationsFitSixteenDoNot)
{
    std::vector<int> spaces15 = Steps(15, 75, 10);
    spaces15.push_back(10);
    CBuffers fits(Steps(10, 80, 10), spaces15);
    std::vector<unsigned> table;
    ASSERT_TRUE(DurationTable::Build(fits.Work(), 8, false, table));
    EXPECT_EQ(int(table.size()), 15);
    EXPECT_EQ(table.front(), 10u);
    EXPECT_EQ(table.back(), 80u);

    CBuffers tooMany(Steps(10, 80, 10), Steps(15, 85, 10));
    EXPECT_FALSE(DurationTable::Build(tooMany.Work(), 8, false, table));
    EXPECT_TRUE(table.empty());
}

TEST(DurationTableTest, OptimisationReplacesDurationsByRepresentatives)
{
    CBuffers on({100, 100, 200, 200, 100, 103}, {50, 52, 50, 51, 400, 410});
    std::vector<unsigned> table;
    ASSERT_TRUE(DurationTable::Build(on.Work(), 6, true, table));
    EXPECT_EQ(table, (std::vector<unsigned>{50, 100, 200, 400}));
    EXPECT_EQ(on.marks, (std::vector<int>{100, 100, 200, 200, 100, 100}));
    EXPECT_EQ(on.spaces, (std::vector<int>{50, 50, 50, 50, 400, 400}));
    // The map holds the new table from position 0.
    EXPECT_EQ(std::vector<unsigned>(on.map, on.map + 4), (std::vector<unsigned>{50, 100, 200, 400}));

    CBuffers off({100, 100, 200, 200, 100, 103}, {50, 52, 50, 51, 400, 410});
    ASSERT_TRUE(DurationTable::Build(off.Work(), 6, false, table));
    EXPECT_EQ(table, (std::vector<unsigned>{50, 51, 52, 100, 103, 200, 400, 410}));
    EXPECT_EQ(off.marks, (std::vector<int>{100, 100, 200, 200, 100, 103}));
    EXPECT_EQ(off.spaces, (std::vector<int>{50, 52, 50, 51, 400, 410}));
    // Counts move with their values through the sort.
    EXPECT_EQ(std::vector<int>(off.counts, off.counts + 8), (std::vector<int>{2, 1, 1, 3, 1, 2, 1, 1}));
}

TEST(DurationTableTest, RepresentativeNeedNotBeTheCommonest)
{
    CBuffers on({20, 21, 21, 22, 21}, {60, 62, 60, 61, 300});
    std::vector<unsigned> table;
    ASSERT_TRUE(DurationTable::Build(on.Work(), 5, true, table));
    EXPECT_EQ(table, (std::vector<unsigned>{21, 60, 300}));
    EXPECT_EQ(on.marks, (std::vector<int>{21, 21, 21, 21, 21}));
    EXPECT_EQ(on.spaces, (std::vector<int>{60, 60, 60, 60, 300}));
}

TEST(DurationTableTest, OnlyTheGivenPairsAreTabled)
{
    CBuffers buffers({10, 20, 30}, {11, 21, 31});
    std::vector<unsigned> table;
    ASSERT_TRUE(DurationTable::Build(buffers.Work(), 2, false, table));
    EXPECT_EQ(table, (std::vector<unsigned>{10, 11, 20, 21}));
    EXPECT_EQ(buffers.marks[2], 30);
    EXPECT_EQ(buffers.spaces[2], 31);

    ASSERT_TRUE(DurationTable::Build(buffers.Work(), 2, true, table));
    EXPECT_EQ(table, (std::vector<unsigned>{10, 20}));
    EXPECT_EQ(buffers.spaces, (std::vector<int>{10, 20, 31}));
}

// The one grouping, shared by the learner and the code builder.
TEST(DurationTableTest, GroupingAndRepresentatives)
{
    struct Row {
        const char* name;
        std::vector<unsigned> table;
        std::vector<int> counts;
        std::vector<unsigned> map;
    };
    const Row rows[] = {
        {"113 joins 100", {100, 113}, {1, 1}, {100, 100}},
        {"114 opens a group after 100", {100, 114}, {1, 1}, {100, 114}},
        {"a chain spans more than an eighth", {100, 113, 127, 143}, {1, 1, 1, 1}, {100, 100, 100, 100}},
        {"7 and 9 are two groups", {7, 9}, {1, 1}, {7, 9}},
        {"7, 8, 9 are one group", {7, 8, 9}, {1, 1, 1}, {7, 7, 7}},
        {"counts 10 1 2: the last rise wins", {20, 21, 22}, {10, 1, 2}, {22, 22, 22}},
        {"counts 1 10 3: the peak", {20, 21, 22}, {1, 10, 3}, {21, 21, 21}},
        {"equal counts: the smaller", {20, 21}, {5, 5}, {20, 20}},
        {"a rise re-maps the whole group only", {10, 50, 51, 52}, {9, 1, 1, 4}, {10, 52, 52, 52}},
        {"a single entry", {5}, {3}, {5}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        unsigned map[DurationTable::kRoom] = {};
        DurationTable::Group(row.table, row.counts.data(), map);
        EXPECT_EQ(std::vector<unsigned>(map, map + row.map.size()), row.map);
    }
}

TEST(DurationTableTest, MoreDistinctDurationsThanRoomFailWithoutWritingPastIt)
{
    // 257 distinct durations among 129 pairs, with or without optimisation.
    for (bool optimise : {false, true}) {
        SCOPED_TRACE(optimise ? "optimisation on" : "optimisation off");
        std::vector<int> marks, spaces;
        for (int i = 0; i < 129; ++i) {
            marks.push_back(1000 + 100 * i);
            spaces.push_back(1050 + 100 * i);
        }
        CBuffers buffers(marks, spaces);
        std::vector<unsigned> table;
        EXPECT_FALSE(DurationTable::Build(buffers.Work(), 129, optimise, table));
        EXPECT_TRUE(table.empty());
        EXPECT_TRUE(buffers.GuardsIntact());
        EXPECT_EQ(buffers.marks, marks);
        EXPECT_EQ(buffers.spaces, spaces);

        // Exactly 256 fit the room: they chain into one group, and tabled as
        // measured they are too many.
        CBuffers full(std::vector<int>(marks.begin(), marks.end() - 1),
                      std::vector<int>(spaces.begin(), spaces.end() - 1));
        EXPECT_EQ(DurationTable::Build(full.Work(), 128, optimise, table), optimise);
        EXPECT_EQ(table, optimise ? std::vector<unsigned>{1000} : std::vector<unsigned>{});
        EXPECT_TRUE(full.GuardsIntact());
    }
}

TEST(DurationTableTest, FindValue)
{
    const std::vector<unsigned> array = {7, 9, 7, 0xFFFFFFFFu};
    EXPECT_EQ(DurationTable::Find(array, 7), 0);
    EXPECT_EQ(DurationTable::Find(array, 9), 1);
    EXPECT_EQ(DurationTable::Find(array, 8), -1);
    EXPECT_EQ(DurationTable::Find(array, -1), 3); // compared as 32-bit words
    EXPECT_EQ(DurationTable::Find({}, 0), -1);
}

} // namespace
