// How an inferred signal is shown: the one-line summary decode prints after
// "no protocol fits", the lines show and analyze print per section with its
// bytes, and the object JSON puts under "inferred".
#pragma once

#include <string>

#include "ircode/inference/Inferred.h"

namespace ircode {

// "inferred: pulse distance, 32 bits LSB first, 20 DF 10 EF, complement
// pairs, frame repeated: IRP {38k,564}<1,-1|1,-3>(...)", or "cannot be
// inferred: why".
std::string InferredSummary(const CInferredSignal& inferred);
// One line a section ("section 1: 8 bytes 23 CB 26 ..., sum in byte 8"),
// each started by indent and ended by a line feed, then the IRP.
std::string InferredSectionLines(const CInferredSignal& inferred, const std::string& indent);
// {"irp": ..., "coding": ..., "bit_order": ..., "unit_us": ..., "bits": N,
//  "repeat": ..., "sections": [{"bits": "0101", "hex": "...", "bytes": [...]}],
//  "checks": [...], "notes": [...]}; {"why": ...} when not explained.
std::string InferredJson(const CInferredSignal& inferred);
// Upper-case hex of the payload: bytes with a space between, else the bits
// as one number.
std::string SectionHex(const CInferredSection& section, bool msb);

} // namespace ircode
