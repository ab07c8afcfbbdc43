// Field by field, so that a difference says which answer moved.
#include "ircode/protocols/IrpMatchCompare.h"

#include <cmath>

namespace ircode {

namespace {

// Builds one text in the protocol's parameter order, each entry led by a space, such as " D=4
// F=12(default)". The default mark is part of the text, so equal values with different default
// flags still compare as different.
std::string Values(const CIrpProtocol& protocol, const CIrpDecoded& decoded)
{
    std::string text;
    for (size_t p = 0; p < protocol.parameters.size(); ++p) {
        const size_t name = size_t(protocol.parameters[p].nName);
        text += " " + protocol.names[name] + "=" + std::to_string(decoded.env.values[name]) +
                (p < decoded.defaulted.size() && decoded.defaulted[p] ? "(default)" : "");
    }
    return text;
}

} // namespace

std::string CompareIrpMatchers(const CIrpProtocol& protocol, const CIrpCompiled& compiled, const CIrpInput& input,
                               CIrpDecoder& decoder)
{
    CIrpDecoded fast, plain;
    // The decoder reads the signal it was given at Begin, while the plain matcher reads input:
    // both must be the same signal.
    const bool fastFits = decoder.Decode(protocol, compiled, fast);
    const bool plainFits = DecodeIrpPlain(protocol, compiled, input, plain);
    // Only the side that fits has its values printed; a failed decode may return before its
    // environment was reset for this protocol.
    if (fastFits != plainFits)
        return std::string("fast ") + (fastFits ? "fits" : "does not fit") + ", plain " +
               (plainFits ? "fits" : "does not fit") + (fastFits ? Values(protocol, fast) : Values(protocol, plain));
    // Both refusing counts as agreement, and a failed decode leaves no answers to compare.
    if (!fastFits) return {};
    const std::string fastValues = Values(protocol, fast), plainValues = Values(protocol, plain);
    std::string problem;
    // Appends instead of returning, so one run reports each field that moved.
    const auto differ = [&](const char* what, const std::string& a, const std::string& b) {
        if (a != b) problem += std::string(problem.empty() ? "" : "; ") + what + ": fast " + a + ", plain " + b;
    };
    differ("values", fastValues, plainValues);
    differ("checked bits", std::to_string(fast.nChecked), std::to_string(plain.nChecked));
    // Indices into the durations, the end exclusive: 2..70 covers durations 2 to 69.
    differ("covered", std::to_string(fast.nStart) + ".." + std::to_string(fast.nEnd),
           std::to_string(plain.nStart) + ".." + std::to_string(plain.nEnd));
    differ("frames", std::to_string(fast.nFrames), std::to_string(plain.nFrames));
    differ("repeat decoded", std::to_string(fast.bRepeatDecoded), std::to_string(plain.bRepeatDecoded));
    differ("ending decoded", std::to_string(fast.bEndingDecoded), std::to_string(plain.bEndingDecoded));
    if (std::fabs(fast.dError - plain.dError) > 1e-9)
        differ("error", std::to_string(fast.dError), std::to_string(plain.dError));
    return problem;
}

} // namespace ircode
