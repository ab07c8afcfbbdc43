// The coding of a frame's bits: each section's leader taken off, the rest
// grouped into symbols (pulse distance, pulse width, both, biphase, four
// symbols) and read into bits, with the bias and unit of its timing.
#pragma once

#include <string>
#include <vector>

#include "ircode/inference/Inferred.h"
#include "ircode/inference/Pieces.h"

// Fills the coding, symbols, bias, unit and each section's leader, bits and
// closing mark; false with why when no coding explains the durations.
bool ReadCoding(const std::vector<CPiece>& frame, CInferredSignal& inferred, std::string& why);
