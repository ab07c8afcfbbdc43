// The IRP an inference writes: the general settings, the symbols, each
// section's leader, fields and gap, the repeat form, and every field as a
// parameter whose default is the value captured (or, for a check, the
// expression that works it out), so that the text renders the signal as it
// stands and a protocol file can hold it to build it with other values.
#pragma once

#include <string>

#include "ircode/inference/Inferred.h"

namespace ircode {

// A trailing gap for a frame the capture ends without one.
constexpr int kAssumedGapUs = 100000;

std::string WriteInferredIrp(const CInferredSignal& inferred);

} // namespace ircode
