#include "web/SignalFields.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "ircode/formats/Json.h"
#include "ircode/protocols/Irp.h"
#include "ircode/protocols/Protocols.h"

using namespace ircode;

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
    long long nFromUs = 0, nToUs = 0; // where the waveform differs, from the signal's start
};

// Each duration's start in the joined signal, and the end after the last.
std::vector<long long> Starts(const std::vector<int>& durations)
{
    std::vector<long long> starts{0};
    for (int d : durations) starts.push_back(starts.back() + d);
    return starts;
}

// The end of a part's last mark: a flip that keeps it for every part
// keeps every edge after the bit in place (a biphase code).
long long LastMarkEnd(const std::vector<int>& part)
{
    long long end = 0;
    for (size_t i = 0; i + 1 < part.size(); ++i) end += part[i];
    return end;
}

// Where the waveforms of one part differ in time, as spans of the first:
// a biphase bit's own cell, though the durations at its edges are shared
// with its neighbours. Marks are the even durations of a part.
void WaveSpans(const std::vector<int>& base, const std::vector<int>& flipped, int offset, long long offsetUs, int bit,
               std::vector<CBitSpan>& spans)
{
    const std::vector<long long> starts = Starts(base), other = Starts(flipped);
    // After a part's last mark both are dark: a last biphase bit moves it.
    const long long end = std::max(LastMarkEnd(base), LastMarkEnd(flipped));
    size_t i = 0, j = 0;
    long long from = -1;
    const auto close = [&](long long to) {
        if (from < 0) return;
        // The durations of the first that the interval touches.
        size_t first = 0, last = 0;
        while (first + 1 < starts.size() && starts[first + 1] <= from) ++first;
        while (last < starts.size() && starts[last] < to) ++last;
        spans.push_back({bit, offset + int(first), offset + int(last), offsetUs + from, offsetUs + to});
        from = -1;
    };
    for (long long t = 0; t < end;) {
        while (i + 1 < starts.size() && starts[i + 1] <= t) ++i;
        while (j + 1 < other.size() && other[j + 1] <= t) ++j;
        const bool baseDark = i + 1 >= starts.size() - 1, otherDark = j + 1 >= other.size() - 1;
        const long long next = std::min({baseDark ? end : starts[i + 1], otherDark ? end : other[j + 1], end});
        const bool differ = (baseDark ? 1 : i % 2) != (otherDark ? 1 : j % 2);
        if (differ && from < 0) from = t;
        if (!differ) close(t);
        t = next;
    }
    close(end);
}

// Where a flip that keeps the count of durations changes them: each run of
// changed durations is one place (a repeated frame, an inverted copy give
// more). A bit's cell starts with its mark (a pulse-distance code changes
// only the space after it) and holds mark and space.
void IndexSpans(const std::vector<int>& base, const std::vector<int>& flipped, const std::vector<long long>& starts,
                size_t introEnd, int bit, std::vector<CBitSpan>& spans)
{
    // The gap that ends each part keeps a frame's length (Sony's 45 ms):
    // every bit moves it, so it is no bit's place.
    const auto isGap = [&](size_t at) { return at + 1 == introEnd || at + 1 == base.size(); };
    const auto differs = [&](size_t at) { return base[at] != flipped[at] && !isGap(at); };
    for (size_t at = 0; at < base.size(); ++at) {
        if (!differs(at)) continue;
        size_t end = at;
        while (end < base.size() && differs(end)) ++end;
        const int from = int(at - at % 2), to = int(std::min(end + end % 2, base.size()));
        if (!spans.empty() && from <= spans.back().nTo) {
            spans.back().nTo = std::max(spans.back().nTo, to);
            spans.back().nToUs = starts[size_t(spans.back().nTo)];
        } else {
            spans.push_back({bit, from, to, starts[size_t(from)], starts[size_t(to)]});
        }
        at = end;
    }
}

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
    const std::vector<long long> starts = Starts(base);
    const size_t introEnd = layout.rendered.introUs.size();
    const std::map<std::string, long long> ranges = Highest(protocols.ParameterRanges(protocol));
    // Each bit's renderings, flipped, in the order they are laid out.
    struct CFlip {
        std::string strName;
        int nBit;
        CIrSignal signal;
    };
    std::vector<CFlip> flips;
    bool biphase = false;
    for (const auto& [name, highest] : ranges) {
        const auto given = parameters.find(name);
        if (given == parameters.end()) continue;
        for (int bit = 0; bit < kMaxBits && (highest >> bit) != 0; ++bit) {
            std::map<std::string, long long> changed = parameters;
            changed[name] = given->second ^ (1LL << bit);
            CIrSignal other;
            std::string ignored;
            if (changed[name] > highest || !protocols.Encode(protocol, changed, other, ignored)) continue;
            // A biphase flip merges or splits half-bits somewhere; a
            // pulse-distance or pulse-width one never does.
            biphase = biphase || Joined(other).size() != base.size();
            flips.push_back({name, bit, std::move(other)});
        }
    }
    // A biphase code's places are where the waveforms differ in time: the
    // count of durations changes, and the durations at a bit's edges are
    // shared with its neighbours. A pulse-distance code's are the changed
    // durations (every later edge moves).
    size_t next = 0;
    for (const auto& [name, highest] : ranges) {
        const auto given = parameters.find(name);
        if (given == parameters.end()) continue;
        std::vector<CBitSpan> spans;
        for (int bit = 0; bit < kMaxBits && (highest >> bit) != 0; ++bit) {
            if (next == flips.size() || flips[next].strName != name || flips[next].nBit != bit) continue;
            const CIrSignal& other = flips[next++].signal;
            std::vector<CBitSpan> found;
            if (biphase) {
                WaveSpans(layout.rendered.introUs, other.introUs, 0, 0, bit, found);
                WaveSpans(layout.rendered.repeatUs, other.repeatUs, int(introEnd), starts[introEnd], bit, found);
            } else {
                IndexSpans(base, Joined(other), starts, introEnd, bit, found);
            }
            spans.insert(spans.end(), found.begin(), found.end());
        }
        std::sort(spans.begin(), spans.end(), [](const CBitSpan& a, const CBitSpan& b) { return a.nFrom < b.nFrom; });
        std::vector<CSignalField> fields;
        for (const CBitSpan& span : spans) {
            if (!fields.empty() && span.nFrom <= fields.back().nTo + kFieldGap &&
                std::find(fields.back().bits.begin(), fields.back().bits.end(), span.nBit) ==
                    fields.back().bits.end()) {
                fields.back().nTo = std::max(fields.back().nTo, span.nTo);
                fields.back().nFromUs = std::min(fields.back().nFromUs, span.nFromUs);
                fields.back().nToUs = std::max(fields.back().nToUs, span.nToUs);
                fields.back().bits.push_back(span.nBit);
                continue;
            }
            CSignalField field;
            field.strName = name;
            field.nValue = given->second;
            field.nFrom = span.nFrom;
            field.nTo = span.nTo;
            field.nFromUs = span.nFromUs;
            field.nToUs = span.nToUs;
            field.bits = {span.nBit};
            fields.push_back(field);
        }
        // The place with the most bits (the first of equals) is the
        // parameter's own; another in the same part is computed from it
        // (RC5's inverted seventh bit before the rest). The repeat part's
        // copy is its own again.
        size_t own = 0;
        for (size_t i = 1; i < fields.size(); ++i)
            if (fields[i].bits.size() > fields[own].bits.size()) own = i;
        const auto inIntro = [&](const CSignalField& field) { return field.nFrom < int(introEnd); };
        for (size_t i = 0; i < fields.size(); ++i)
            fields[i].bDerived = i != own && inIntro(fields[i]) == inIntro(fields[own]);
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
                ", \"to\": " + std::to_string(field.nTo) + ", \"from_us\": " + std::to_string(field.nFromUs) +
                ", \"to_us\": " + std::to_string(field.nToUs) + ", \"bits\": " + Array(field.bits) +
                ", \"derived\": " + (field.bDerived ? "true" : "false") +
                ", \"check\": " + (field.bCheck ? "true" : "false") + "}";
    }
    return text + "]}";
}
