// Rendering, decoding and judging the codes of a naming measurement.
#include "tests/support/DecodeNaming.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>

#include "ircode/formats/MatchText.h"

using namespace ircode;

namespace {

// Measures naming by a round trip. RenderCode draws parameters from a hash seeded by protocol name
// and code number, so each run renders the same codes; MeasureNaming decodes the signal with the
// other set, encodes the first fit again and lets SameSignal compare the two signals. The verdict
// thus rests on the signal first and on the name second.
std::uint64_t Mix(std::uint64_t x)
{
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ull;
    return x ^ (x >> 33);
}

// The cast to unsigned char keeps the hash the same whether or not char is signed. The final Mix
// spreads neighbouring code numbers far apart.
std::uint64_t Seed(const std::string& name, int code)
{
    std::uint64_t h = 1469598103934665603ull;
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return Mix(h + static_cast<std::uint64_t>(code));
}

// "D:0..255 S:0..255 F:0..255" into names and ranges.
struct CRange {
    std::string name;
    // Both ends belong to the range.
    long long nMin, nMax;
};

std::vector<CRange> Ranges(const std::string& text)
{
    std::vector<CRange> ranges;
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        // In "D:0..255" the colon is at 1 and the dots at 3, which gives "D", 0 and 255. A word
        // lacking either is skipped.
        const size_t colon = word.rfind(':'), dots = word.find("..", colon);
        if (colon == std::string::npos || dots == std::string::npos) continue;
        ranges.push_back({word.substr(0, colon), std::stoll(word.substr(colon + 1, dots - colon - 1)),
                          std::stoll(word.substr(dots + 2))});
    }
    return ranges;
}

bool Near(const std::vector<int>& a, const std::vector<int>& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const double x = std::abs(a[i]), y = std::abs(b[i]);
        if ((a[i] > 0) != (b[i] > 0) && a[i] != 0 && b[i] != 0) return false;
        // The larger duration sets the 3 %, with 10 us as the floor: 560 and 576 agree (16 against
        // 17.28), 100 and 111 do not.
        if (std::fabs(x - y) > std::max(10.0, 0.03 * std::max(x, y))) return false;
    }
    return true;
}

} // namespace

bool SameSignal(const CIrSignal& a, const CIrSignal& b)
{
    // An unmodulated signal matches only another unmodulated one, however small the other's
    // carrier.
    if ((a.nCarrierHz == 0) != (b.nCarrierHz == 0)) return false;
    // At 38000 Hz the limit is 760 Hz: 37300 passes, 36000 does not.
    if (std::abs(a.nCarrierHz - b.nCarrierHz) > 0.02 * std::max(a.nCarrierHz, b.nCarrierHz)) return false;
    return Near(a.introUs, b.introUs) && Near(a.repeatUs, b.repeatUs) && Near(a.endingUs, b.endingUs);
}

bool RenderCode(const CProtocolSet& set, const std::string& protocol, int code,
                std::map<std::string, long long>& parameters, CIrSignal& signal)
{
    const std::vector<CRange> ranges = Ranges(set.ParameterRanges(protocol));
    std::uint64_t state = Seed(protocol, code);
    std::string error;
    // The state runs on from one attempt to the next, so each attempt tries fresh values.
    for (int attempt = 0; attempt < 4; ++attempt) {
        parameters.clear();
        for (const CRange& range : ranges) {
            state = Mix(state + 1);
            const unsigned long long span = static_cast<unsigned long long>(range.nMax - range.nMin);
            // For 0..255 the span is 255, and state % 256 reaches both ends. With all bits of span
            // set, span + 1 would wrap to 0, so the state is then used as it is.
            parameters[range.name] = range.nMin + static_cast<long long>(span == ~0ull ? state : state % (span + 1));
        }
        if (set.Encode(protocol, parameters, signal, error)) return true;
        if (code % 2 != 0) continue;
        // Every other code leaves the parameters with defaults at them
        // (NEC's S = ~D), as most remotes send; the others then satisfy the
        // protocol's ranges.
        for (const CRange& range : ranges) {
            // Starts from the full set each time, so only one parameter is ever left out.
            std::map<std::string, long long> without = parameters;
            without.erase(range.name);
            if (set.Encode(protocol, without, signal, error)) {
                // The caller gets the parameters that really made the signal, without the one left
                // to its default.
                parameters = without;
                return true;
            }
        }
    }
    return false;
}

CNamingCounts MeasureNaming(const CProtocolSet& reference, const CProtocolSet& decoder, int codesPerProtocol,
                            const std::vector<std::string>& names)
{
    CNamingCounts counts;
    for (const std::string& protocol : names.empty() ? reference.Names() : names) {
        const std::vector<std::string> facts = reference.Facts(protocol);
        // Such protocols enter none of the counts.
        if (std::find(facts.begin(), facts.end(), "@not-decodable") != facts.end()) continue;
        bool rendered = false;
        for (int code = 0; code < codesPerProtocol; ++code) {
            CNamingCase one;
            one.strProtocol = protocol;
            CIrSignal signal;
            std::string error;
            // A code that cannot be rendered is not counted, so nCodes may stay below
            // codesPerProtocol for each protocol.
            if (!RenderCode(reference, protocol, code, one.parameters, signal)) continue;
            rendered = true;
            ++counts.nCodes;
            const std::vector<CProtocolMatch> fits = decoder.Decode(signal);
            if (fits.empty()) {
                ++counts.nNothing;
                // The case keeps its initial verdict, Nothing, and an empty strFirst.
                counts.cases.push_back(std::move(one));
                continue;
            }
            const CProtocolMatch& first = fits.front();
            one.strFirst = MatchText(first);
            CIrSignal again;
            const bool same =
                decoder.Encode(first.strProtocol, first.parameters, again, error) && SameSignal(signal, again);
            std::string canonical;
            // The requested name may differ from the set's own spelling, so the fit is compared
            // with the canonical one.
            reference.FindProtocol(protocol, canonical, error);
            // Parameters are not compared: others that give the same signal still count as right.
            // A partial fit is judged as partial only if its signal differs.
            if (same && first.strProtocol == canonical)
                one.eNaming = ENaming::Right, ++counts.nRight;
            else if (same)
                one.eNaming = ENaming::SameSignal, ++counts.nSameSignal;
            else if (first.bPartial)
                one.eNaming = ENaming::Partial, ++counts.nPartial;
            else
                one.eNaming = ENaming::Wrong, ++counts.nWrong;
            counts.cases.push_back(std::move(one));
        }
        counts.nProtocols += rendered ? 1 : 0;
    }
    return counts;
}
