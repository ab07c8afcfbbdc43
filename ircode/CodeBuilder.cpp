#include "ircode/CodeBuilder.h"

#include <algorithm>
#include <map>

namespace {

// Distinct durations ascending, with how often each occurs.
void Tally(const std::vector<unsigned>& durations, std::vector<unsigned>& table, std::vector<int>& counts)
{
    std::map<unsigned, int> tally;
    for (unsigned value : durations) ++tally[value];
    table.clear();
    counts.clear();
    for (const auto& [value, count] : tally) {
        table.push_back(value);
        counts.push_back(count);
    }
}

int IndexOf(const std::vector<unsigned>& table, unsigned value)
{
    return static_cast<int>(std::lower_bound(table.begin(), table.end(), value) - table.begin());
}

} // namespace

std::vector<unsigned> GroupRepresentatives(const std::vector<unsigned>& table, const std::vector<int>& counts)
{
    // A group runs while each value lies within an eighth (+1) of the one
    // below; its representative is the last member whose count rises above
    // its lower neighbour's, else the group's first member.
    std::vector<unsigned> map(table.size());
    size_t groupStart = 0;
    for (size_t k = 0; k < table.size(); ++k) {
        if (k == 0 || table[k] > table[k - 1] + table[k - 1] / 8 + 1) {
            groupStart = k;
            map[k] = table[k];
        } else if (counts[k] > counts[k - 1]) {
            std::fill(map.begin() + static_cast<long>(groupStart), map.begin() + static_cast<long>(k) + 1, table[k]);
        } else {
            map[k] = map[k - 1];
        }
    }
    return map;
}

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
    Tally(durations, table, counts);
    CBuildReport local;
    local.nDistinctBefore = static_cast<int>(table.size());
    if (table.size() > static_cast<size_t>(kMaxTimingValues)) {
        const std::vector<unsigned> map = GroupRepresentatives(table, counts);
        for (unsigned& value : durations) value = map[static_cast<size_t>(IndexOf(table, value))];
        Tally(durations, table, counts);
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
        error = "the code has " + std::to_string(pairs) + " pairs and " + std::to_string(table.size()) +
                " durations, a frame of " + std::to_string(frameBytes) + " bytes; the learner sends at most " +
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
