// Turns durations (intro and repeat, in carrier periods) into a learned code:
// a timing table of at most 15 values, the index sequence and the header
// counts. More than 15 distinct durations are grouped the way the learner's
// signal optimisation groups a capture; only a code that still has more is
// refused. Pure: no device.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ircode/LearnedCode.h"
#include "ircode/analysis/DurationTable.h"

namespace ircode {

constexpr int kMaxTimingValues = DurationTable::kMaxEntries;
// The learned-code frame states its length in one byte.
constexpr int kMaxFrameBytes = 255;

struct CBuildReport {
    int nDistinctBefore = 0; // distinct durations in the code as given
    bool bGrouped = false;   // near-equal durations were merged
    // The durations (in periods) that grouping moved by more than an eighth,
    // the learner's own grouping step, each with the value it became.
    std::vector<std::pair<unsigned, unsigned>> farMoves;
};

bool BuildLearnedCode(const CTimedCode& timed, CLearnedCode& code, std::string& error, CBuildReport* report = nullptr);

} // namespace ircode
