#include "ircode/analysis/DurationTable.h"

#include <map>

namespace ircode {

namespace DurationTable {

namespace {

// Groups are contiguous and their representatives ascend, so one entry per
// change of representative is one entry per group.
void RebuildFromMap(std::vector<unsigned>& table, unsigned* map)
{
    const std::vector<unsigned> old = std::move(table);
    table.clear();
    for (size_t k = 0; k < old.size(); ++k)
        if (k == 0 || map[k] != map[k - 1]) table.push_back(map[k]);
    for (size_t k = 0; k < table.size(); ++k) map[k] = table[k];
}

} // namespace

int Find(std::span<const unsigned> table, int value)
{
    const unsigned word = static_cast<unsigned>(value);
    for (size_t k = 0; k < table.size(); ++k)
        if (table[k] == word) return static_cast<int>(k);
    return -1;
}

void Tally(std::span<const unsigned> durations, std::vector<unsigned>& table, std::vector<int>& counts)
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

bool Build(const tagWorkArea& work, int pairs, bool optimise, std::vector<unsigned>& table)
{
    std::vector<unsigned> durations;
    durations.reserve(2 * static_cast<size_t>(pairs > 0 ? pairs : 0));
    for (int i = 0; i < pairs; ++i) {
        durations.push_back(static_cast<unsigned>(work.pMarks[i]));
        durations.push_back(static_cast<unsigned>(work.pSpaces[i]));
    }
    std::vector<int> counts;
    Tally(durations, table, counts);
    for (int k = 0; k < kRoom; ++k) work.pCounts[k] = 0;
    if (table.size() > static_cast<size_t>(kRoom)) {
        table.clear();
        return false;
    }
    for (size_t k = 0; k < counts.size(); ++k) work.pCounts[k] = counts[k];
    if (optimise) {
        Group(table, work.pCounts, work.pMap);
        MapToRepresentatives(work.pMarks, work.pSpaces, pairs, table, work.pMap);
        RebuildFromMap(table, work.pMap);
    }
    if (table.size() > static_cast<size_t>(kMaxEntries)) {
        table.clear();
        return false;
    }
    return true;
}

void Group(std::span<const unsigned> table, const int* counts, unsigned* map)
{
    const size_t n = table.size();
    // Every member of a group maps to one value, so the representative is
    // settled per group and written when the group closes.
    size_t groupStart = 0;
    unsigned representative = 0;
    for (size_t k = 0; k <= n; ++k) {
        const bool opensGroup = k == n || k == 0 || table[k] > table[k - 1] + table[k - 1] / 8 + 1;
        if (opensGroup) {
            for (size_t j = groupStart; j < k; ++j) map[j] = representative;
            if (k == n) break;
            groupStart = k;
            representative = table[k];
        } else if (counts[k] > counts[k - 1]) {
            representative = table[k];
        }
    }
}

void MapToRepresentatives(int* marks, int* spaces, int pairs, std::span<const unsigned> table, const unsigned* map)
{
    for (int i = 0; i < pairs; ++i) {
        const int markAt = Find(table, marks[i]);
        if (markAt >= 0) marks[i] = static_cast<int>(map[markAt]);
        const int spaceAt = Find(table, spaces[i]);
        if (spaceAt >= 0) spaces[i] = static_cast<int>(map[spaceAt]);
    }
}

} // namespace DurationTable

} // namespace ircode
