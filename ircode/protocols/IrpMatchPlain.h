// The plain matcher: a protocol's IRP semantics followed directly, under
// the protocol's match policy, with no memo, prefilter, shared walk or bit
// table. It is the reference the fast decoder is held to, and it says why a
// protocol does not fit a signal.
#pragma once

#include <cstddef>
#include <string>

#include "ircode/protocols/IrpCompile.h"
#include "ircode/protocols/IrpDecoder.h"
#include "ircode/protocols/IrpInput.h"

namespace ircode {

// Why the furthest-reaching attempt of a match failed.
struct CIrpMiss {
    bool bAny = false;      // an attempt was made
    size_t nStart = 0;      // where the attempt began (input.durations)
    size_t nIndex = 0;      // the duration it failed at
    bool bDuration = false; // a duration did not fit: the fields below say how
    bool bWantFlash = false;
    double dWantedUs = 0;    // the duration expected
    double dToleranceUs = 0; // how far it may be off
    int nWasUs = 0;          // measured, signed (flash positive); 0: the signal had ended
    double dTakenUs = 0;     // of it, what the items before took
    std::string strWhere;    // the item: "bit 0 of D", "the leading flash", ...
    std::string strReason;   // otherwise: the check, range or coverage that failed
};

bool DecodeIrpPlain(const CIrpProtocol& protocol, const CIrpCompiled& compiled, const CIrpInput& input,
                    CIrpDecoded& decoded);
// The same match; when it fails, miss says why. True when it fits.
bool ExplainIrp(const CIrpProtocol& protocol, const CIrpCompiled& compiled, const CIrpInput& input,
                CIrpDecoded& decoded, CIrpMiss& miss);
// The miss as one line: "duration 3 (gap) was 1690 us, wanted 564 us +-263 (bit 0 of D)".
std::string IrpMissText(const CIrpMiss& miss);

} // namespace ircode
