#include "ircode/analysis/Assembly.h"

#include <cstdint>

#include "ircode/analysis/DurationTable.h"

namespace ircode {

namespace Assembly {

namespace {
constexpr unsigned kSaturated = 32767;
constexpr unsigned kGapFloorNumerator = 600000;
} // namespace

void AppendIndexSequence(std::span<const unsigned> table, const int* marks, const int* spaces, int pairs,
                         std::vector<unsigned>& indices)
{
    for (int i = 0; i < pairs; ++i) {
        indices.push_back(static_cast<unsigned>(DurationTable::Find(table, marks[i])));
        indices.push_back(static_cast<unsigned>(DurationTable::Find(table, spaces[i])));
    }
}

void BoundFinalGap(std::vector<unsigned>& table, unsigned carrierCode)
{
    const size_t n = table.size();
    if (n <= 2 || table[n - 1] < kSaturated) return;
    const unsigned secondLargest = table[n - 2];
    const unsigned floor = carrierCode != 0 ? kGapFloorNumerator / carrierCode : 0;
    // The double constant lies just below 1.15: 100 scales to 114.
    const unsigned scaled = static_cast<unsigned>(static_cast<std::int64_t>(static_cast<double>(secondLargest) * 1.15));
    unsigned value = scaled > floor ? scaled : floor;
    // With a floor below 7 (carrier code 0) a small second largest scales to
    // itself; the gap stays above it so that the table stays ascending.
    if (value <= secondLargest) value = secondLargest + 1;
    table[n - 1] = value < kSaturated ? value : kSaturated;
}

} // namespace Assembly

} // namespace ircode
