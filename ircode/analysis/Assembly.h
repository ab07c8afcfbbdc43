// The last steps of assembling a learned code, on plain values: the index
// sequence that refers each mark and space to its timing-table position, and
// the bound on a saturated final gap. No port, no clock.
#pragma once

#include <span>
#include <vector>

namespace ircode {

namespace Assembly {

// Appends, pair by pair, the table position of the mark and then of the space.
void AppendIndexSequence(std::span<const unsigned> table, const int* marks, const int* spaces, int pairs,
                         std::vector<unsigned>& indices);

// A table of three or more entries whose largest is 32767 or more: the
// largest becomes 1.15 times the second largest, at least the floor of
// 600000 / carrierCode (0 for code 0), above the second largest, at most
// 32767.
void BoundFinalGap(std::vector<unsigned>& table, unsigned carrierCode);

} // namespace Assembly

} // namespace ircode
