// The last steps of assembly on plain values: the final-gap bound and the
// index sequence.
#include <gtest/gtest.h>

#include <vector>

#include "ircode/analysis/Assembly.h"

namespace {

TEST(AssemblyTest, FinalGapBound)
{
    struct Row {
        const char* name;
        std::vector<unsigned> table;
        unsigned nCarrierCode;
        unsigned nLast;
    };
    const Row rows[] = {
        {"the floor 600000 / 105 wins over 114", {10, 100, 32767}, 105, 600000 / 105},
        {"100 scales to 114, not 115", {10, 100, 32767}, 6000, 114},
        {"a scaled value above the floor", {10, 5000, 32767}, 105, 5750},
        {"a scaled value equal to the floor", {10, 4969, 32767}, 105, 5714},
        {"carrier 43: above 32767 gives 32767", {10, 30000, 32767}, 43, 32767},
        {"carrier 0: the floor is 0", {10, 100, 32767}, 0, 114},
        {"carrier 0: a second largest that scales to itself stays below", {2, 6, 32767}, 0, 7},
        {"a saturated entry above 32767", {10, 100, 40000}, 6000, 114},
        {"two entries stay", {100, 32767}, 105, 32767},
        {"a last entry below 32767 stays", {10, 100, 32766}, 105, 32766},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<unsigned> table = row.table;
        ircode::Assembly::BoundFinalGap(table, row.nCarrierCode);
        EXPECT_EQ(table.size(), row.table.size());
        EXPECT_EQ(table.back(), row.nLast);
        EXPECT_EQ(table[0], row.table[0]);
    }
}

TEST(AssemblyTest, IndexSequenceMarkBeforeSpacePairByPair)
{
    const std::vector<unsigned> table = {5, 10, 20, 40};
    const int marks[] = {10, 40, 5, 99};
    const int spaces[] = {20, 5, 40, 99};
    std::vector<unsigned> indices = {7}; // appended to, not replaced
    ircode::Assembly::AppendIndexSequence(table, marks, spaces, 3, indices);
    EXPECT_EQ(indices, (std::vector<unsigned>{7, 1, 2, 3, 0, 0, 3}));
}

} // namespace
