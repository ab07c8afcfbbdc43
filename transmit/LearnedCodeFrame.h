// The frame that hands a learned sub-function to the device for continuous
// transmission, as hex text. Pure: no port, no clock. The sender checks the
// sub-function (IsObjValid) before it builds the frame.
#pragma once

#include "platform/IrData.h"
#include "platform/String.h"

// Two upper-case hex digits a byte, nothing between or after: L1 (bytes that
// follow it), 10 FF 00 FF, L2 (bytes from itself to the end), frameByte,
// carrier, intro, repeat, T, each timing value high byte first, the indices
// packed two to a byte (an odd last index is left out).
CString BuildLearnedCodeFrame(const CIrSubFnObj& subFn, int frameByte);

// The empty frame that stops the transmission.
inline constexpr char kLearnedCodeStopFrame[] = "0100";
