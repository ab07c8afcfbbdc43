// Arbitrary bytes as durations for the decoder: two bytes a duration (the
// top bit of the first picks a scale of 1 or 16 us, so that frame gaps
// occur), the first byte splitting intro from repeat and choosing a
// carrier. Every fit must name a shipped protocol with parameters in their
// ranges, and its parameters, rendered again, must decode to the same fit;
// and the fast decoder must answer as the plain matcher does for every
// shipped protocol. An input that starts with '{' holds a user's IRP up to
// its first line feed, and the durations after it: the two matchers must
// agree on that protocol, whose features the shipped file may never use.
// A signal no protocol names is inferred: the IRP inferred, rendered as
// encode renders a protocol, must give back the capture's first frame, or
// the inference must say why it cannot.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ircode/inference/Infer.h"
#include "ircode/protocols/IrpDecode.h"
#include "ircode/protocols/IrpMatchCompare.h"
#include "ircode/protocols/ProtocolFile.h"
#include "ircode/protocols/ProtocolMeta.h"
#include "ircode/protocols/Protocols.h"

namespace ProtocolDecode {

// A shipped protocol parsed and compiled, held in place (the plan points into it).
struct CPlan {
    std::string strName;
    ircode::CIrpProtocol protocol;
    ircode::CIrpCompiled compiled;
};

// Each protocol under policy, or with the file's own tolerances over it (fileTolerances).
inline std::vector<std::unique_ptr<CPlan>>
LoadPlans(const std::string& text, const ircode::CIrpMatchPolicy& policy = {}, bool fileTolerances = false)
{
    std::vector<std::unique_ptr<CPlan>> plans;
    std::vector<ircode::CProtocolLine> lines;
    std::string error;
    if (!ircode::SplitProtocolText(text, "protocols", lines, error)) return plans;
    for (const ircode::CProtocolLine& line : lines) {
        // What the file marks as never decoded is no plan.
        if (std::any_of(line.facts.begin(), line.facts.end(),
                        [](const ircode::CProtocolFact& fact) { return fact.strKey == "not-decodable"; }))
            continue;
        auto plan = std::make_unique<CPlan>();
        int column = 0;
        if (!ircode::ParseIrp(line.strIrp, plan->protocol, error, column)) continue;
        plan->strName = line.strName;
        ircode::CProtocolMeta meta;
        const ircode::CProtocolFact* bad = nullptr;
        if (fileTolerances && !ircode::ReadProtocolMeta(line.facts, plan->protocol, meta, error, bad)) continue;
        plan->compiled =
            ircode::CompileIrp(plan->protocol, fileTolerances ? ircode::MatchPolicyOf(meta, policy) : policy);
        plans.push_back(std::move(plan));
    }
    return plans;
}

inline const std::vector<std::unique_ptr<CPlan>>& ShippedPlans()
{
    static const std::vector<std::unique_ptr<CPlan>> s_plans = [] {
        std::ifstream in(ircode::ShippedProtocolPath());
        std::stringstream text;
        text << in.rdbuf();
        return LoadPlans(text.str(), {}, true);
    }();
    return s_plans;
}

// "" when fast and plain agree on every plan; else the first difference. A
// decoder kept across signals also holds its memos to the plain answers.
inline std::string CompareOn(const ircode::CIrSignal& signal, const std::vector<std::unique_ptr<CPlan>>& plans,
                             ircode::CIrpDecoder& decoder)
{
    ircode::CIrpInput input;
    ircode::PrepareIrpInput(signal, input);
    decoder.Begin(input);
    for (const auto& plan : plans) {
        const std::string problem = ircode::CompareIrpMatchers(plan->protocol, plan->compiled, input, decoder);
        if (!problem.empty()) return plan->strName + ": " + problem;
    }
    return {};
}

inline ircode::CIrSignal SignalOf(const std::uint8_t* data, std::size_t size)
{
    ircode::CIrSignal signal;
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

// The IRP line's protocol against the durations after it; a text that
// does not parse is no finding (the parser's own target judges refusals).
inline std::string RunOwnProtocol(const std::uint8_t* data, std::size_t size)
{
    const std::uint8_t* end = std::find(data, data + size, std::uint8_t{'\n'});
    const std::size_t rest = end == data + size ? 0 : size - std::size_t(end + 1 - data);
    auto plan = std::make_unique<CPlan>();
    std::string error;
    int column = 0;
    if (!ircode::ParseIrp(std::string(reinterpret_cast<const char*>(data), std::size_t(end - data)), plan->protocol,
                          error, column))
        return {};
    plan->strName = "the input's protocol";
    plan->compiled = ircode::CompileIrp(plan->protocol);
    std::vector<std::unique_ptr<CPlan>> plans;
    plans.push_back(std::move(plan));
    ircode::CIrpDecoder decoder;
    const std::string differs = CompareOn(SignalOf(end + (rest ? 1 : 0), rest), plans, decoder);
    return differs.empty() ? differs : "fast and plain matchers differ: " + differs;
}

// A fit that explains a part leaves out what only the ending sends, which
// the input never holds; rendered again without its ending, any value of
// those gives the same signal.
inline std::map<std::string, long long> WithEndingValues(const ircode::CProtocolMatch& match)
{
    std::map<std::string, long long> values = match.parameters;
    if (!match.bPartial) return values;
    for (const auto& plan : ShippedPlans()) {
        if (plan->strName != match.strProtocol) continue;
        for (const ircode::CIrpParameter& parameter : plan->protocol.parameters)
            if (!parameter.bHasDefault) values.emplace(plan->protocol.names[size_t(parameter.nName)], parameter.nMin);
    }
    return values;
}

// The intro, then the repeat part twice, a mark after a mark (or a space
// after a space) joined into one: what a receiver sees of a held key.
inline std::vector<int> Captured(const ircode::CIrSignal& signal)
{
    std::vector<int> d;
    for (const std::vector<int>* part : {&signal.introUs, &signal.repeatUs, &signal.repeatUs})
        for (size_t i = 0; i < part->size(); ++i) {
            if ((d.size() % 2 == 0) == (i % 2 == 0))
                d.push_back((*part)[i]);
            else
                d.back() += (*part)[i];
        }
    return d;
}

// "" when the signal's inference renders back its first frame (every
// duration but the frame's final gap within the decoder's tolerance) or
// says why it has none.
inline std::string CheckInference(const ircode::CIrSignal& signal)
{
    ircode::CInferredSignal inferred;
    if (!ircode::InferSignal(signal, inferred))
        return inferred.strWhyNot.empty() || !inferred.strIrp.empty() ? "an inference failed without a reason" : "";
    ircode::CProtocolSet set;
    ircode::CIrSignal rendered;
    std::string error;
    if (!set.AddText("inferred = " + inferred.strIrp + "\n", "inferred", error) ||
        !set.Encode("inferred", {}, rendered, error))
        return "the inferred IRP " + inferred.strIrp + " does not encode: " + error;
    const std::vector<int>& frame = rendered.introUs.empty() ? rendered.repeatUs : rendered.introUs;
    // A glitch the inference left out before the frame is not the frame's.
    std::vector<int> captured = Captured(signal);
    captured.erase(captured.begin(), captured.begin() + long(std::min(inferred.nGlitchDurations, captured.size())));
    const ircode::CIrpMatchPolicy policy;
    for (size_t i = 0; i + 1 < frame.size(); ++i)
        if (i >= captured.size() || !policy.Fits(captured[i], frame[i]))
            return "the inferred IRP " + inferred.strIrp + " renders " + std::to_string(frame[i]) + " us at duration " +
                   std::to_string(i + 1) + " for " + (i < captured.size() ? std::to_string(captured[i]) : "none");
    return {};
}

// "" when the fits this thread gives (which may take the fits kept from
// the inputs before it) are those a thread with nothing kept gives.
inline std::string CompareWithFreshThread(const ircode::CProtocolSet& set, const ircode::CIrSignal& signal)
{
    const auto text = [](const std::vector<ircode::CProtocolFit>& fits) {
        std::string out;
        for (const ircode::CProtocolFit& fit : fits) {
            out += std::string(fit.protocol);
            for (size_t p = 0; p < fit.nParameters; ++p)
                out += " " + std::string(fit.parameters[p].first) + "=" + std::to_string(fit.parameters[p].second);
            out += " [" + std::string(fit.flipperProtocol) + " " + std::to_string(fit.nFlipperAddress) + " " +
                   std::to_string(fit.nFlipperCommand) + "] " + std::to_string(fit.bRepeatDecoded) +
                   std::to_string(fit.bHasToggle) + std::to_string(fit.bPartial) + " " +
                   std::to_string(fit.nMinFrames) + " " + std::to_string(fit.nEnd) + "; ";
        }
        return out;
    };
    std::vector<ircode::CProtocolFit> here, fresh;
    set.DecodeFits(signal, here);
    std::thread([&] { set.DecodeFits(signal, fresh); }).join();
    const std::string a = text(here), b = text(fresh);
    return a == b ? std::string() : "fits kept from earlier signals differ from a fresh decode: " + a + " against " + b;
}

inline std::string Run(const std::uint8_t* data, std::size_t size)
{
    if (size > 0 && data[0] == '{') return RunOwnProtocol(data, size);
    const ircode::CProtocolSet& set = ircode::CProtocolSet::Shipped();
    const ircode::CIrSignal signal = SignalOf(data, size);
    ircode::CIrpDecoder decoder;
    const std::string differs = CompareOn(signal, ShippedPlans(), decoder);
    if (!differs.empty()) return "fast and plain matchers differ: " + differs;
    if (const std::string kept = CompareWithFreshThread(set, signal); !kept.empty()) return kept;
    const std::vector<ircode::CProtocolMatch> matches = set.Decode(signal);
    if (matches.empty()) return CheckInference(signal);
    for (const ircode::CProtocolMatch& match : matches) {
        if (set.Irp(match.strProtocol).empty()) return "decoded as an unknown protocol " + match.strProtocol;
        ircode::CIrSignal again;
        std::string error;
        if (!set.Encode(match.strProtocol, WithEndingValues(match), again, error))
            return "the fit " + match.strProtocol + " does not encode: " + error;
        again.endingUs.clear(); // as the input: its values stay unread
        // A rendering with flashes or gaps under 100 us (Jerrold's 44 us
        // flashes) is taken for receiver glitches when it is read back: the
        // decoder's known limit, not this input's.
        const auto glitch = [](int us) { return us < 100; };
        if (std::any_of(again.introUs.begin(), again.introUs.end(), glitch) ||
            std::any_of(again.repeatUs.begin(), again.repeatUs.end(), glitch))
            continue;
        bool found = false;
        for (const ircode::CProtocolMatch& back : set.Decode(again))
            found = found || (back.strProtocol == match.strProtocol && back.parameters == match.parameters);
        if (!found) return "the fit " + match.strProtocol + " rendered again does not decode to itself";
    }
    return {};
}

} // namespace ProtocolDecode
