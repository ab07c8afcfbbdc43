// A protocol's facts beside its IRP in the protocol file ('@key value'
// lines): other names, which protocols it is preferred over, tolerances,
// how it may be used, and its rows for other files' names and packings.
// Read here into plain data; the protocol set and the formats act on it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ircode/protocols/Irp.h"
#include "ircode/protocols/IrpMatchPolicy.h"
#include "ircode/protocols/ProtocolFile.h"

namespace ircode {

// Preferred over another protocol when both fit, while the condition (over
// this protocol's decoded values) holds.
struct CProtocolPreference {
    std::string strOver;
    bool bWhen = false;
    CIrpExpr when;
};

// A fit's name, address and command in a file format, from the parameters.
struct CCodeNameRow {
    std::string strName;
    bool bWhen = false;
    CIrpExpr when, address, command; // over the protocol's names
};

// A file format's entry (name, address, command) as this protocol's parameters.
struct CCodeEncodeRow {
    std::string strName;
    std::uint32_t nMaxAddress = 0, nMaxCommand = 0;
    bool bWhen = false;
    CIrpExpr when;                                        // over address and command
    std::vector<std::pair<std::string, CIrpExpr>> values; // parameter = expression over address and command
};

struct CProtocolMeta {
    std::vector<std::string> lines; // each fact as written, "@alias Pace"
    std::vector<std::string> aliases;
    std::vector<CProtocolPreference> preferOver;
    std::optional<double> relativeTolerance, absoluteToleranceUs, frequencyToleranceHz, minimumLeadoutUs;
    bool bDecodeOnly = false;             // never chosen to encode a code that does not name it
    bool bRejectRepeatless = false;       // a signal whose repeat part is not this protocol's is not this protocol
    bool bNotDecodable = false;           // never tried by a decode
    int nMinFrames = 0;                   // frames a press sends at least; 0: what the IRP says
    std::string strSource;                // '@source': where the definition comes from; empty: not said
    std::vector<CCodeNameRow> irNames;    // '@ir': the first whose condition holds
    std::vector<CCodeEncodeRow> irEncode; // '@ir-encode'
};

// The match policy a protocol is decoded with: base with the absolute part
// narrowed where the protocol's own absolute tolerance is narrower (Humax
// 4Phase's 105 us steps). The database's figures bound a duration on their
// own, where ours add a relative part to the absolute one: a wider figure
// would widen the sum, and its relative figures (4 % for XMP) are below the
// 15 % jitter a learner's code shows, so neither is taken.
inline CIrpMatchPolicy MatchPolicyOf(const CProtocolMeta& meta, CIrpMatchPolicy base = {})
{
    if (meta.absoluteToleranceUs) base.dAbsoluteUs = std::min(base.dAbsoluteUs, *meta.absoluteToleranceUs);
    return base;
}

// The names that '@ir-encode' expressions are written over.
const CIrpProtocol& CodeEncodeNames();

// Reads a definition's facts; false with "LINE:COL: reason" and the fact's
// place. irp is the parsed protocol the expressions are read against.
bool ReadProtocolMeta(const std::vector<CProtocolFact>& facts, CIrpProtocol& irp, CProtocolMeta& meta,
                      std::string& error, const CProtocolFact*& bad);

} // namespace ircode
