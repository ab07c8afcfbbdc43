// The decoder: durations to a protocol's parameters, driven by the same
// parsed protocol as the renderer. One header for its parts: the input
// (IrpInput.h), the match plan (IrpCompile.h), the fast decoder and its
// state (IrpDecoder.h), and the plain matcher it is held to (IrpMatchPlain.h).
#pragma once

#include "ircode/protocols/IrpCompile.h"
#include "ircode/protocols/IrpDecoder.h"
#include "ircode/protocols/IrpInput.h"
#include "ircode/protocols/IrpMatchPlain.h"

namespace ircode {

} // namespace ircode
