// The bounds a frame's walk puts on a signal before it is tried: the flash a
// frame may start with and the gap after it, and where a frame of a fixed
// number of durations must end. Worked out once per protocol; each bound is
// a rule of the matcher read from the protocol's match policy.
#pragma once

#include <cstddef>
#include <vector>

#include "ircode/protocols/IrpCompile.h"

// What a frame of count items of stream may start with; empty: anything.
// Leading assignments and nested streams are looked through; frame: the
// stream is a whole frame, whose last item is matched as its final gap.
std::vector<CIrpFlashBounds> FrameStartFlashes(const CIrpProtocol& protocol, const CIrpCompiled& compiled,
                                               const CIrpStream* stream, size_t count, int bitspec, bool frame);

// Where a first frame of count items of stream ends when it always takes
// exactly so many measured durations; next: the stream matched after it
// (nullptr: none). An empty end (nCount 0) where that is not certain.
CIrpFrameEnd FrameEndOf(const CIrpProtocol& protocol, const CIrpCompiled& compiled, const CIrpStream* stream,
                        size_t count, int bitspec, const CIrpStream* next, int nextBitspec);
