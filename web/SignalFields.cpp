#include "web/SignalFields.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "ircode/formats/Json.h"
#include "ircode/protocols/Irp.h"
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
    const size_t introEnd = layout.rendered.introUs.size();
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
            // The gap that ends each part keeps a frame's length (Sony's 45
            // ms): every bit moves it, so it is no bit's place.
            const auto isGap = [&](size_t at) { return at + 1 == introEnd || at + 1 == base.size(); };
            const auto differs = [&](size_t at) {
                return at >= base.size() || at >= flipped.size() || (base[at] != flipped[at] && !isGap(at));
            };
            size_t first = 0;
            while (first < base.size() && !differs(first)) ++first;
            if (first == base.size()) continue;
            // A bit's cell starts with its mark (a pulse-distance code
            // changes only the space after it) and holds mark and space.
            const size_t start = first - first % 2, to = std::min(start + 2, base.size());
            spans.push_back({bit, static_cast<int>(start), static_cast<int>(to)});
            // The same bit may show again later (a repeated frame, an
            // inverted copy); with the count of durations changed (a
            // biphase code) the rest no longer lines up.
            if (base.size() != flipped.size()) continue;
            for (size_t at = to; at < base.size(); ++at) {
                if (!differs(at)) continue;
                const size_t from = at - at % 2;
                spans.push_back({bit, static_cast<int>(from), static_cast<int>(std::min(from + 2, base.size()))});
                at = from + 1;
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
        for (size_t i = 1; i < fields.size(); ++i)
            fields[i].bDerived = (fields[i].nFrom < int(introEnd)) == (fields[0].nFrom < int(introEnd));
        layout.fields.insert(layout.fields.end(), fields.begin(), fields.end());
    }
    std::sort(layout.fields.begin(), layout.fields.end(),
              [](const CSignalField& a, const CSignalField& b) { return a.nFrom < b.nFrom; });
    return true;
}

bool LayOutInferred(const CProtocolSet& protocols, const std::string& irp, CSignalLayout& layout, std::string& error)
{
    // One line: the text becomes one definition of the private set.
    if (irp.find_first_of("\r\n") != std::string::npos) return error = "the IRP is one line", false;
    CIrpProtocol parsed;
    int column = 0;
    if (!ParseIrp(irp, parsed, error, column))
        return error = "column " + std::to_string(column + 1) + ": " + error, false;
    // Defaults in their order until none is left: a check's expression
    // names bytes given before it.
    CIrpEnv env;
    std::map<std::string, long long> parameters;
    std::vector<std::string> checks;
    const CIrpEnv none;
    for (bool progress = true; progress;) {
        progress = false;
        for (const CIrpParameter& parameter : parsed.parameters) {
            const std::string& name = parsed.names[size_t(parameter.nName)];
            long long value = 0;
            if (!parameter.bHasDefault || parameters.count(name) ||
                !EvaluateIrp(parsed, parameter.defaultValue, env, value))
                continue;
            long long constant = 0;
            if (!EvaluateIrp(parsed, parameter.defaultValue, none, constant)) checks.push_back(name);
            env.Set(parameter.nName, value);
            parameters[name] = value;
            progress = true;
        }
    }
    if (parameters.size() != parsed.parameters.size()) return error = "the IRP leaves a value unbound", false;
    CProtocolSet set = protocols;
    if (!set.AddText(std::string(kInferredProtocolName) + " = " + irp + "\n", "the inferred IRP", error)) return false;
    if (!LayOutSignal(set, kInferredProtocolName, parameters, layout, error)) return false;
    for (CSignalField& field : layout.fields)
        field.bCheck = std::find(checks.begin(), checks.end(), field.strName) != checks.end();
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
                ", \"derived\": " + (field.bDerived ? "true" : "false") +
                ", \"check\": " + (field.bCheck ? "true" : "false") + "}";
    }
    return text + "]}";
}
