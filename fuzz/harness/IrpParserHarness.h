// Arbitrary text as a user's protocol file: a definition is refused with its
// file, line and column, or it parses; a parsed protocol renders at its
// parameters' lowest values to positive durations, and the decoder, given
// that signal, ends (whatever it finds) with fits that name known protocols.
#pragma once

#include <cstdint>
#include <string>

#include "ircode/protocols/Irp.h"
#include "ircode/protocols/Protocols.h"

namespace IrpText {

inline std::string Run(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    ircode::CProtocolSet set;
    std::string error;
    const size_t before = set.Names().size();
    if (!set.AddText(text, "fuzz.irp", error)) {
        if (error.rfind("fuzz.irp:", 0) != 0) return "refusal without file:line:col: " + error;
        if (set.Names().size() != before) return "a refused file changed the set";
        return {};
    }
    for (const std::string& name : set.Names()) {
        if (set.Irp(name).empty()) return "a listed protocol without IRP: " + name;
        if (set.Irp(name) == ircode::CProtocolSet::Shipped().Irp(name)) continue; // not the input's
        // Each parameter at its lowest value, where that value is allowed.
        ircode::CIrpProtocol irp;
        int column = 0;
        if (!ircode::ParseIrp(set.Irp(name), irp, error, column))
            return "the stored IRP of " + name + " does not parse";
        std::map<std::string, long long> parameters;
        for (const ircode::CIrpParameter& parameter : irp.parameters)
            if (!parameter.bHasDefault) parameters[irp.names[size_t(parameter.nName)]] = parameter.nMin;
        ircode::CIrSignal signal;
        if (!set.Encode(name, parameters, signal, error)) {
            if (error.empty()) return "Encode refused without a reason";
            continue;
        }
        for (const std::vector<int>* part : {&signal.introUs, &signal.repeatUs})
            for (int us : *part)
                if (us <= 0) return "rendered a duration of " + std::to_string(us);
        for (const ircode::CProtocolMatch& match : set.Decode(signal))
            if (set.Irp(match.strProtocol).empty()) return "decoded as an unknown protocol " + match.strProtocol;
    }
    return {};
}

} // namespace IrpText
