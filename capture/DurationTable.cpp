#include "capture/DurationTable.h"

namespace DurationTable {

namespace {

// Appends value when it is new; false when the table has no room left.
bool Tally(CUIntArray& table, int* counts, int value)
{
    int position = Find(table, value);
    if (position < 0) {
        if (table.GetSize() >= kRoom) return false;
        position = table.Add(static_cast<UINT>(value));
    }
    ++counts[position];
    return true;
}

// Exchange sort: the table is short, and the counts move with their values.
void SortWithCounts(CUIntArray& table, int* counts)
{
    const int n = table.GetSize();
    for (int p = 0; p + 1 < n; ++p) {
        for (int q = p + 1; q < n; ++q) {
            if (table[p] > table[q]) {
                const UINT value = table[p];
                table[p] = table[q];
                table[q] = value;
                const int count = counts[p];
                counts[p] = counts[q];
                counts[q] = count;
            }
        }
    }
}

// Groups are contiguous and their representatives ascend, so one entry per
// change of representative is one entry per group.
void RebuildFromMap(CUIntArray& table, unsigned* map)
{
    const int oldSize = table.GetSize();
    table.RemoveAll();
    for (int k = 0; k < oldSize; ++k)
        if (k == 0 || map[k] != map[k - 1]) table.Add(map[k]);
    for (int k = 0; k < table.GetSize(); ++k) map[k] = table[k];
}

} // namespace

int Find(const CUIntArray& array, int value)
{
    const std::vector<UINT>& items = array.Items();
    const UINT word = static_cast<UINT>(value);
    for (size_t k = 0; k < items.size(); ++k)
        if (items[k] == word) return static_cast<int>(k);
    return -1;
}

bool Build(const tagWorkArea& work, int pairs, bool optimise, CUIntArray& table)
{
    table.RemoveAll();
    for (int k = 0; k < kRoom; ++k) work.pCounts[k] = 0;
    for (int i = 0; i < pairs; ++i) {
        if (!Tally(table, work.pCounts, work.pMarks[i]) || !Tally(table, work.pCounts, work.pSpaces[i])) {
            table.RemoveAll();
            return false;
        }
    }
    SortWithCounts(table, work.pCounts);
    if (optimise) {
        Group(table, work.pCounts, work.pMap);
        MapToRepresentatives(work.pMarks, work.pSpaces, pairs, table, work.pMap);
        RebuildFromMap(table, work.pMap);
    }
    if (table.GetSize() > kMaxEntries) {
        table.RemoveAll();
        return false;
    }
    return true;
}

void Group(const CUIntArray& table, const int* counts, unsigned* map)
{
    const int n = table.GetSize();
    // Every member of a group maps to one value, so the representative is
    // settled per group and written when the group closes.
    int groupStart = 0;
    UINT representative = 0;
    for (int k = 0; k <= n; ++k) {
        const bool opensGroup = k == n || k == 0 || table[k] > table[k - 1] + table[k - 1] / 8 + 1;
        if (opensGroup) {
            for (int j = groupStart; j < k; ++j) map[j] = representative;
            if (k == n) break;
            groupStart = k;
            representative = table[k];
        } else if (counts[k] > counts[k - 1]) {
            representative = table[k];
        }
    }
}

void MapToRepresentatives(int* marks, int* spaces, int pairs, const CUIntArray& table, const unsigned* map)
{
    for (int i = 0; i < pairs; ++i) {
        const int markAt = Find(table, marks[i]);
        if (markAt >= 0) marks[i] = static_cast<int>(map[markAt]);
        const int spaceAt = Find(table, spaces[i]);
        if (spaceAt >= 0) spaces[i] = static_cast<int>(map[spaceAt]);
    }
}

} // namespace DurationTable
