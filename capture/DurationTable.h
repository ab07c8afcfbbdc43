// The timing table of a learned code on plain arrays: the distinct durations
// of the pulse buffers with their counts, the grouping of near-equal ones
// under one representative, and position look-up. No port, no clock.
#pragma once

#include "platform/Collections.h"

namespace DurationTable {

// Room of the counts and the map: positions 0 to 255.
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
int Find(const CUIntArray& array, int value);

// Tables the first pairs into ascending distinct durations with their counts;
// with optimise, replaces every duration by its group's representative and
// leaves one entry per group (the new table also fills the map). False, with
// the table emptied, when more than kRoom distinct durations turn up (the
// buffers are then untouched) or more than kMaxEntries entries remain.
bool Build(const tagWorkArea& work, int pairs, bool optimise, CUIntArray& table);

// The representative of each entry of an ascending, counted table, written
// to map[0 .. size-1].
void Group(const CUIntArray& table, const int* counts, unsigned* map);

// Replaces each duration of the first pairs by the map entry at its table
// position. A duration the table lacks stays as it is.
void MapToRepresentatives(int* marks, int* spaces, int pairs, const CUIntArray& table, const unsigned* map);

} // namespace DurationTable
