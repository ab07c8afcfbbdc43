// How well a decode names what it is given: codes of every protocol of a
// reference set rendered with deterministic parameters, decoded by another
// set, and the first fit judged: the right protocol and parameters, the same
// signal under another name, a different signal (a wrong name), or nothing.
// Shared by the naming test and bench/protocol_names.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ircode/protocols/Protocols.h"

// Partial: the first fit says it explains only part of the signal.
enum class ENaming { Right, SameSignal, Partial, Wrong, Nothing };

struct CNamingCase {
    std::string strProtocol;                     // rendered
    std::map<std::string, long long> parameters; // rendered with
    std::string strFirst;                        // the first fit's text; "" for nothing
    ENaming eNaming = ENaming::Nothing;
};

struct CNamingCounts {
    int nProtocols = 0; // rendered at least once
    int nCodes = 0;
    int nRight = 0, nSameSignal = 0, nPartial = 0, nWrong = 0, nNothing = 0;
    std::vector<CNamingCase> cases;
};

// Whether two signals are the same: the same carrier within 2 %, and intro,
// repeat and ending of the same lengths, each duration within 3 % or 10 us.
bool SameSignal(const ircode::CIrSignal& a, const ircode::CIrSignal& b);

// Code number code of a protocol: its parameters spread over their ranges
// by a hash of the name and number; false when no attempt encodes.
bool RenderCode(const ircode::CProtocolSet& set, const std::string& protocol, int code,
                std::map<std::string, long long>& parameters, ircode::CIrSignal& signal);

// codesPerProtocol codes of each protocol of reference (those of names, or
// all when names is empty), decoded by decoder.
CNamingCounts MeasureNaming(const ircode::CProtocolSet& reference, const ircode::CProtocolSet& decoder,
                            int codesPerProtocol, const std::vector<std::string>& names = {});
