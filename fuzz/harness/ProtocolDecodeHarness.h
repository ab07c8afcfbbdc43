// Arbitrary bytes as durations for the decoder: two bytes a duration (the
// top bit of the first picks a scale of 1 or 16 us, so that frame gaps
// occur), the first byte splitting intro from repeat and choosing a
// carrier. Every fit must name a shipped protocol with parameters in their
// ranges, and its parameters, rendered again, must decode to the same fit.
#pragma once

#include <cstdint>
#include <string>

#include "ircode/protocols/Protocols.h"

namespace ProtocolDecode {

inline CIrSignal SignalOf(const std::uint8_t* data, std::size_t size)
{
    CIrSignal signal;
    if (size == 0) return signal;
    static constexpr int kCarriers[] = {0, 36000, 38000, 40000, 56000};
    signal.nCarrierHz = kCarriers[data[0] % 5];
    const std::size_t split = data[0] >> 3;
    for (std::size_t i = 1; i + 1 < size; i += 2) {
        const int raw = (data[i] & 0x7F) << 8 | data[i + 1];
        const int us = data[i] & 0x80 ? raw * 16 : raw;
        (i / 2 < split * 2 ? signal.introUs : signal.repeatUs).push_back(us);
    }
    if (signal.repeatUs.size() % 2 != 0) signal.repeatUs.pop_back();
    return signal;
}

inline std::string Run(const std::uint8_t* data, std::size_t size)
{
    const CProtocolSet& set = CProtocolSet::Shipped();
    const CIrSignal signal = SignalOf(data, size);
    for (const CProtocolMatch& match : set.Decode(signal)) {
        if (set.Irp(match.strProtocol).empty()) return "decoded as an unknown protocol " + match.strProtocol;
        CIrSignal again;
        std::string error;
        if (!set.Encode(match.strProtocol, match.parameters, again, error))
            return "the fit " + match.strProtocol + " does not encode: " + error;
        bool found = false;
        for (const CProtocolMatch& back : set.Decode(again))
            found = found || (back.strProtocol == match.strProtocol && back.parameters == match.parameters);
        if (!found) return "the fit " + match.strProtocol + " rendered again does not decode to itself";
    }
    return {};
}

} // namespace ProtocolDecode
