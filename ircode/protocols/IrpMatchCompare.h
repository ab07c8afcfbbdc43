// The fast decoder held to the plain matcher: one protocol on one prepared
// signal, every answer compared. Used by the tests and the decode fuzz target.
#pragma once

#include <string>

#include "ircode/protocols/IrpDecoder.h"
#include "ircode/protocols/IrpMatchPlain.h"

namespace ircode {

// "" when the two agree; else what differs. The decoder must have been
// given input (CIrpDecoder::Begin): several protocols share its room.
std::string CompareIrpMatchers(const CIrpProtocol& protocol, const CIrpCompiled& compiled, const CIrpInput& input,
                               CIrpDecoder& decoder);

} // namespace ircode
