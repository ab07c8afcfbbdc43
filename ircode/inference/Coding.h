// The coding of a frame's bits: each section's leader taken off, the rest
// grouped into symbols (pulse distance, pulse width, both, biphase, four
// symbols) and read into bits, with the bias and unit of its timing.
#pragma once

#include <string>
#include <vector>

#include "ircode/inference/Inferred.h"
#include "ircode/inference/Pieces.h"

namespace ircode {

// Fills the coding, symbols, bias, unit and each section's leader, bits and
// closing mark; false with why when no coding explains the durations. Where
// none does, a frame sent again (repeats) or whose durations share a unit is
// written as its plain durations.
bool ReadCoding(const std::vector<CPiece>& frame, bool repeats, CInferredSignal& inferred, std::string& why);

} // namespace ircode
