#include "capture/Assembly.h"

#include <cstdint>

#include "capture/DurationTable.h"

namespace Assembly {

namespace {
constexpr UINT kSaturated = 32767;
constexpr UINT kGapFloorNumerator = 600000;
} // namespace

void AppendIndexSequence(const CUIntArray& table, const int* marks, const int* spaces, int pairs, CUIntArray& indices)
{
    for (int i = 0; i < pairs; ++i) {
        indices.Add(static_cast<UINT>(DurationTable::Find(table, marks[i])));
        indices.Add(static_cast<UINT>(DurationTable::Find(table, spaces[i])));
    }
}

void BoundFinalGap(CUIntArray& table, unsigned carrierCode)
{
    const int n = table.GetSize();
    if (n <= 2 || table[n - 1] < kSaturated) return;
    const UINT secondLargest = table[n - 2];
    const UINT floor = carrierCode != 0 ? kGapFloorNumerator / carrierCode : 0;
    // The double constant lies just below 1.15: 100 scales to 114.
    const UINT scaled = static_cast<UINT>(static_cast<std::int64_t>(static_cast<double>(secondLargest) * 1.15));
    UINT value = scaled > floor ? scaled : floor;
    // With a floor below 7 (carrier code 0) a small second largest scales to
    // itself; the gap stays above it so that the table stays ascending.
    if (value <= secondLargest) value = secondLargest + 1;
    table[n - 1] = value < kSaturated ? value : kSaturated;
}

} // namespace Assembly
