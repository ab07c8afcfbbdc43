// Where a decode's parameters sit in the signal its protocol renders: each
// parameter's bits flipped one at a time and the rendering compared, so the
// plot can mark the leader, every field and the repeat part of any protocol
// the file describes, without knowing its layout.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ircode/Signal.h"

namespace ircode {
class CProtocolSet;
}

struct CSignalField {
    std::string strName; // the parameter ("F")
    long long nValue = 0;
    int nFrom = 0, nTo = 0; // durations [from, to) of intro followed by repeat
    // Its time in the rendering: a biphase bit's cell starts or ends inside
    // a duration it shares with its neighbour.
    long long nFromUs = 0, nToUs = 0;
    std::vector<int> bits; // the parameter's bits found here, in signal order
    bool bDerived = false; // a second place of the same parameter (a checksum, an inverted copy)
    bool bCheck = false;   // its value is computed from the others (an inferred frame's check byte)
};

struct CSignalLayout {
    ircode::CIrSignal rendered;
    std::vector<CSignalField> fields;
};

bool LayOutSignal(const ircode::CProtocolSet& protocols, const std::string& protocol,
                  const std::map<std::string, long long>& parameters, CSignalLayout& layout, std::string& error);
// The same for an inferred IRP (every value a default): it is laid out as
// the one added protocol of a private copy of protocols, each parameter at
// its default, so a check byte is its own field rather than a copy of
// every byte it sums.
constexpr const char* kInferredProtocolName = "inferred";
bool LayOutInferred(const ircode::CProtocolSet& protocols, const std::string& irp, CSignalLayout& layout,
                    std::string& error);
// {"protocol", "carrier_hz", "duty_cycle", "intro_us", "repeat_us", "ending_us", "fields": [...]}.
std::string LayoutJson(const std::string& protocol, const CSignalLayout& layout);
