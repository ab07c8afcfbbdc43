// Where a frame of a fixed number of durations must end, a bound a frame's
// walk puts on a signal before it is tried. Worked out once per protocol;
// it is a rule of the matcher read from the protocol's match policy.
#pragma once

#include <cstddef>
#include <vector>

#include "ircode/protocols/IrpCompile.h"

namespace ircode {

// Where a first frame of count items of stream ends when it always takes
// exactly so many measured durations; next: the stream matched after it
// (nullptr: none). An empty end (nCount 0) where that is not certain.
CIrpFrameEnd FrameEndOf(const CIrpProtocol& protocol, const CIrpCompiled& compiled, const CIrpStream* stream,
                        size_t count, int bitspec, const CIrpStream* next, int nextBitspec);

} // namespace ircode
