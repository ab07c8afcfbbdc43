// The timing table of a learned code on plain arrays: the distinct durations
// with their counts, the grouping of near-equal ones under one
// representative, and position look-up. The learner and the code builder
// both table and group through here. No port, no clock.
#pragma once

#include <span>
#include <vector>

namespace ircode {

namespace DurationTable {

// Room of the learner's counts and map: positions 0 to 255.
constexpr int kRoom = 256;
// A learned code holds at most this many timing values.
constexpr int kMaxEntries = 15;

// The buffers a table is built from and in: the marks and spaces (rewritten
// when the optimisation runs), kRoom counts and kRoom map entries.
struct tagWorkArea {
    int* pMarks;
    int* pSpaces;
    int* pCounts;
    unsigned* pMap;
};

// The first position whose element equals value, compared as 32-bit words;
// -1 when none does.
int Find(std::span<const unsigned> table, int value);

// The distinct durations in ascending order, with how often each occurs.
void Tally(std::span<const unsigned> durations, std::vector<unsigned>& table, std::vector<int>& counts);

// Tables the first pairs into ascending distinct durations with their counts;
// with optimise, replaces every duration by its group's representative and
// leaves one entry per group (the new table also fills the map). False, with
// the table emptied, when more than kRoom distinct durations turn up (the
// buffers are then untouched) or more than kMaxEntries entries remain.
bool Build(const tagWorkArea& work, int pairs, bool optimise, std::vector<unsigned>& table);

// The grouping of an ascending, counted table: a group runs while each value
// lies within an eighth (+1) of the one below; its representative is the
// last member whose count rises above its lower neighbour's, else its first
// member. The representative of entry k goes to map[k], k < table.size().
void Group(std::span<const unsigned> table, const int* counts, unsigned* map);

// Replaces each duration of the first pairs by the map entry at its table
// position. A duration the table lacks stays as it is.
void MapToRepresentatives(int* marks, int* spaces, int pairs, std::span<const unsigned> table, const unsigned* map);

} // namespace DurationTable

} // namespace ircode
