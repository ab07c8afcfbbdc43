// The payload: a section's bits cut into the fields the IRP names (bytes
// where they are whole bytes), their values in the frame's bit order, and
// the order chosen where a check shows it.
#pragma once

#include <cstdint>
#include <vector>

#include "ircode/inference/Inferred.h"

namespace ircode {

struct CPayloadField {
    size_t nFirstBit = 0; // into the run's bits
    int nWidth = 0;
    unsigned long long nValue = 0;
};

// A run of bits as fields: bytes when it is whole bytes; else one field up
// to 32 bits, or bytes and what is left over.
std::vector<CPayloadField> RunFields(const CInferredItem& run, bool msb, int bitsPerSymbol);
int BitsPerSymbol(const CInferredSignal& inferred);
// Sets the bit order (LSB first unless only MSB first shows a check), each
// section's bytes and the checks.
void ReadPayload(CInferredSignal& inferred);

} // namespace ircode
