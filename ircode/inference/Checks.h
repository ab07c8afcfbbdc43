// Checks on byte payloads: a section's last byte (or the nibble sent last)
// worked out from the others, as state frames of air conditioners carry one.
// Each kind is a row; the IRP writer asks a row for the expression that
// works it out, so that a frame built with other values keeps its check.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ircode/inference/Inferred.h"

namespace ircode {

// The check of every second byte, which the IRP writer spells for each pair.
constexpr const char* kComplementPairs = "complement pairs";

struct CCheckRow {
    const char* pszKind;
    size_t nLeastBytes;
    bool (*pfnHolds)(const std::vector<std::uint8_t>& bytes, bool msb);
    // The IRP expression of byte `last` over the names B<first>..B<last-1>;
    // nullptr: the byte is written as its value.
    std::string (*pfnExpression)(int first, int last);
};

const std::vector<CCheckRow>& CheckRows();
// The check that holds in a section's bytes, the strongest row first
// (complement pairs say more than a last byte that happens to be a sum);
// empty when none does.
std::vector<const CCheckRow*> FindChecks(const std::vector<std::uint8_t>& bytes, bool msb);

} // namespace ircode
