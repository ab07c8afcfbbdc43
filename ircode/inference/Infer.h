// Inference of a signal's structure where no protocol explains it: the one
// call the decoder's callers make. Pure: durations in, a description and
// its IRP out.
#pragma once

#include "ircode/Signal.h"
#include "ircode/inference/Inferred.h"

namespace ircode {

// False with inferred.strWhyNot when the signal cannot be explained (too
// short, noise, a coding of more than four symbols); the IRP it writes
// renders back to the capture's first frame within the decoder's tolerance.
bool InferSignal(const CIrSignal& signal, CInferredSignal& inferred);

} // namespace ircode
