#include "web/SignalFields.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "ircode/formats/Json.h"
#include "ircode/protocols/Protocols.h"

namespace {

constexpr int kMaxBits = 64;
// Bits of one parameter this many durations apart or less are one field.
constexpr int kFieldGap = 2;

std::vector<int> Joined(const CIrSignal& signal)
{
    std::vector<int> all = signal.introUs;
    all.insert(all.end(), signal.repeatUs.begin(), signal.repeatUs.end());
    return all;
}

// "D:0..255 F:0..255" as name and highest value.
std::map<std::string, long long> Highest(const std::string& ranges)
{
    std::map<std::string, long long> highest;
    std::istringstream in(ranges);
    for (std::string word; in >> word;) {
        const size_t colon = word.find(':'), dots = word.find("..");
        if (colon == std::string::npos || dots == std::string::npos) continue;
        highest[word.substr(0, colon)] = std::strtoll(word.c_str() + dots + 2, nullptr, 10);
    }
    return highest;
}

struct CBitSpan {
    int nBit, nFrom, nTo;
};

std::string Array(const std::vector<int>& values)
{
    std::string text = "[";
    for (size_t i = 0; i < values.size(); ++i) text += (i ? ", " : "") + std::to_string(values[i]);
    return text + "]";
}

} // namespace

bool LayOutSignal(const CProtocolSet& protocols, const std::string& protocol,
                  const std::map<std::string, long long>& parameters, CSignalLayout& layout, std::string& error)
{
    if (!protocols.Encode(protocol, parameters, layout.rendered, error)) return false;
    const std::vector<int> base = Joined(layout.rendered);
    for (const auto& [name, highest] : Highest(protocols.ParameterRanges(protocol))) {
        const auto given = parameters.find(name);
        if (given == parameters.end()) continue;
        std::vector<CBitSpan> spans;
        for (int bit = 0; bit < kMaxBits && (highest >> bit) != 0; ++bit) {
            std::map<std::string, long long> changed = parameters;
            changed[name] = given->second ^ (1LL << bit);
            CIrSignal other;
            std::string ignored;
            if (changed[name] > highest || !protocols.Encode(protocol, changed, other, ignored)) continue;
            const std::vector<int> flipped = Joined(other);
            size_t first = 0;
            while (first < base.size() && first < flipped.size() && base[first] == flipped[first]) ++first;
            if (first == base.size() && first == flipped.size()) continue;
            // Where the two agree again from the end: the bit may change
            // the count of durations (a biphase code).
            size_t same = 0;
            while (same < base.size() - first && same < flipped.size() - first &&
                   base[base.size() - 1 - same] == flipped[flipped.size() - 1 - same])
                ++same;
            // A change that runs through to the end moves what follows
            // (a pause that keeps the frame's length): the bit is where the
            // change starts.
            const size_t to = std::max(first + 1, std::min(base.size() - same, first + 2));
            // A bit's cell starts with its mark, where a pulse-distance code
            // changes only the space after it.
            spans.push_back({bit, static_cast<int>(first - first % 2), static_cast<int>(to)});
            // The same bit may show again later (a repeated frame, an
            // inverted copy): its other places are found below.
            for (size_t at = to; at < base.size() && at < flipped.size(); ++at)
                if (base[at] != flipped[at] && base.size() == flipped.size()) {
                    size_t end = at + 1;
                    while (end < base.size() && base[end] != flipped[end]) ++end;
                    spans.push_back({bit, static_cast<int>(at - at % 2), static_cast<int>(std::max(end, at + 1))});
                    at = end;
                }
        }
        std::sort(spans.begin(), spans.end(), [](const CBitSpan& a, const CBitSpan& b) { return a.nFrom < b.nFrom; });
        std::vector<CSignalField> fields;
        for (const CBitSpan& span : spans) {
            if (!fields.empty() && span.nFrom <= fields.back().nTo + kFieldGap &&
                std::find(fields.back().bits.begin(), fields.back().bits.end(), span.nBit) ==
                    fields.back().bits.end()) {
                fields.back().nTo = std::max(fields.back().nTo, span.nTo);
                fields.back().bits.push_back(span.nBit);
                continue;
            }
            CSignalField field;
            field.strName = name;
            field.nValue = given->second;
            field.nFrom = span.nFrom;
            field.nTo = span.nTo;
            field.bits = {span.nBit};
            fields.push_back(field);
        }
        // The first place is the parameter's own; a later one in the same
        // part is computed from it. The repeat part's copy is its own again.
        const int introEnd = static_cast<int>(layout.rendered.introUs.size());
        for (size_t i = 1; i < fields.size(); ++i)
            fields[i].bDerived = (fields[i].nFrom < introEnd) == (fields[0].nFrom < introEnd);
        layout.fields.insert(layout.fields.end(), fields.begin(), fields.end());
    }
    std::sort(layout.fields.begin(), layout.fields.end(),
              [](const CSignalField& a, const CSignalField& b) { return a.nFrom < b.nFrom; });
    return true;
}

std::string LayoutJson(const std::string& protocol, const CSignalLayout& layout)
{
    std::string text =
        "{\"protocol\": " + JsonString(protocol) + ", \"carrier_hz\": " + std::to_string(layout.rendered.nCarrierHz) +
        ", \"duty_cycle\": " + std::to_string(layout.rendered.dDutyCycle) +
        ", \"intro_us\": " + Array(layout.rendered.introUs) + ", \"repeat_us\": " + Array(layout.rendered.repeatUs) +
        ", \"ending_us\": " + Array(layout.rendered.endingUs) + ", \"fields\": [";
    for (size_t i = 0; i < layout.fields.size(); ++i) {
        const CSignalField& field = layout.fields[i];
        text += std::string(i ? ", " : "") + "{\"name\": " + JsonString(field.strName) +
                ", \"value\": " + std::to_string(field.nValue) + ", \"from\": " + std::to_string(field.nFrom) +
                ", \"to\": " + std::to_string(field.nTo) + ", \"bits\": " + Array(field.bits) +
                ", \"derived\": " + (field.bDerived ? "true" : "false") + "}";
    }
    return text + "]}";
}
