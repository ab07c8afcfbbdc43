#include "ircode/CodeBuilder.h"

#include <algorithm>

namespace ircode {

namespace {

int IndexOf(const std::vector<unsigned>& table, unsigned value)
{
    return static_cast<int>(std::lower_bound(table.begin(), table.end(), value) - table.begin());
}

std::string Counted(size_t count, const char* noun)
{
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

} // namespace

bool BuildLearnedCode(const CTimedCode& timed, CLearnedCode& code, std::string& error, CBuildReport* report)
{
    std::vector<unsigned> durations = timed.intro;
    durations.insert(durations.end(), timed.repeat.begin(), timed.repeat.end());
    if (durations.empty() || durations.size() % 2 != 0) {
        error = "a code needs whole mark/space pairs";
        return false;
    }
    std::vector<unsigned> table;
    std::vector<int> counts;
    DurationTable::Tally(durations, table, counts);
    CBuildReport local;
    local.nDistinctBefore = static_cast<int>(table.size());
    if (table.size() > static_cast<size_t>(kMaxTimingValues)) {
        std::vector<unsigned> map(table.size());
        DurationTable::Group(table, counts.data(), map.data());
        for (size_t k = 0; k < table.size(); ++k) {
            const unsigned shift = map[k] > table[k] ? map[k] - table[k] : table[k] - map[k];
            if (shift * 8 > table[k]) local.farMoves.emplace_back(table[k], map[k]);
        }
        for (unsigned& value : durations) value = map[static_cast<size_t>(IndexOf(table, value))];
        DurationTable::Tally(durations, table, counts);
        local.bGrouped = true;
    }
    if (report) *report = local;
    if (table.size() > static_cast<size_t>(kMaxTimingValues)) {
        error = "the code has " + std::to_string(local.nDistinctBefore) + " distinct durations and still " +
                std::to_string(table.size()) + " after grouping near-equal ones; the learner holds at most " +
                std::to_string(kMaxTimingValues);
        return false;
    }
    const int pairs = static_cast<int>(durations.size() / 2);
    const int frameBytes = 2 * static_cast<int>(table.size()) + pairs + 10;
    if (frameBytes > kMaxFrameBytes || timed.intro.size() / 2 > 255 || timed.repeat.size() / 2 > 255) {
        // Grouping can fold thousands of distinct durations into a handful:
        // the count the code came with is the one its author knows.
        const std::string durationsText =
            local.bGrouped ? Counted(static_cast<size_t>(local.nDistinctBefore), "distinct duration") + " (" +
                                 std::to_string(table.size()) + " after grouping)"
                           : Counted(table.size(), "duration");
        error = "the code has " + Counted(static_cast<size_t>(pairs), "pair") + " and " + durationsText +
                ", a frame of " + std::to_string(frameBytes) + " bytes; the learner sends at most " +
                std::to_string(kMaxFrameBytes);
        return false;
    }
    code.nCarrierCode = timed.nCarrierCode;
    code.nIntroPairs = static_cast<unsigned>(timed.intro.size() / 2);
    code.nRepeatPairs = static_cast<unsigned>(timed.repeat.size() / 2);
    code.timingTable = table;
    code.indexSequence.clear();
    for (unsigned value : durations) code.indexSequence.push_back(static_cast<unsigned>(IndexOf(table, value)));
    return true;
}

} // namespace ircode
