// Arbitrary text as a Pronto code given to the command: parsing must fail
// with a reason or give a code that prints back as it was read, and what
// converts to learner units must convert back unchanged and build a code
// the learner can send.
#pragma once

#include <cctype>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/harness/Checks.h"
#include "ircode/CodeBuilder.h"
#include "ircode/formats/Pronto.h"

namespace ProntoText {

// A code the learned-code frame can state: 1 to 15 ascending durations,
// indices inside the table, header counts that add up to the pairs.
inline std::string LearnedCodeProblem(const ircode::CLearnedCode& code)
{
    const size_t t = code.timingTable.size();
    if (t < 1 || t > static_cast<size_t>(ircode::kMaxTimingValues)) return "timing table of " + std::to_string(t);
    for (size_t i = 1; i < t; ++i)
        if (code.timingTable[i] <= code.timingTable[i - 1]) return "timing table not ascending";
    for (unsigned index : code.indexSequence)
        if (index >= t) return "index outside the table";
    if (code.indexSequence.size() % 2 != 0) return "odd index count";
    const size_t pairs = code.indexSequence.size() / 2;
    if (code.nIntroPairs + code.nRepeatPairs != pairs) return "header counts do not add up to the pairs";
    if (2 * t + pairs + 10 > static_cast<size_t>(ircode::kMaxFrameBytes)) return "frame longer than 255 bytes";
    return {};
}

// Builds the code and checks it against the durations it came from.
inline std::string BuildProblem(const ircode::CTimedCode& timed)
{
    ircode::CLearnedCode code;
    std::string error;
    ircode::CBuildReport report;
    if (!ircode::BuildLearnedCode(timed, code, error, &report)) return error.empty() ? "refused without a reason" : "";
    if (const std::string p = LearnedCodeProblem(code); !p.empty()) return "BuildLearnedCode: " + p;
    const ircode::CTimedCode back = ircode::TimedFromLearned(code);
    if (back.nCarrierCode != timed.nCarrierCode) return "BuildLearnedCode: carrier changed";
    if (back.intro.size() != timed.intro.size() || back.repeat.size() != timed.repeat.size())
        return "BuildLearnedCode: intro/repeat split changed";
    if (!report.bGrouped && (back.intro != timed.intro || back.repeat != timed.repeat))
        return "BuildLearnedCode: durations changed without grouping";
    return {};
}

inline std::string Run(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    ircode::CProntoCode code;
    std::string error;
    if (!ircode::ParsePronto(text, code, error)) return error.empty() ? "ParsePronto: refused without a reason" : "";

    // Printing gives the words as read, upper case, single spaces.
    std::istringstream in(text);
    std::string word, normal;
    while (in >> word) {
        for (char& ch : word) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        normal += (normal.empty() ? "" : " ") + word;
    }
    const std::string printed = ircode::FormatPronto(code);
    if (printed != normal) return "FormatPronto: \"" + printed + "\" for \"" + normal + "\"";

    ircode::CTimedCode timed;
    if (!ircode::ProntoToTimed(code, timed, error))
        return error.empty() ? "ProntoToTimed: refused without a reason" : "";
    if (timed.nCarrierCode != ircode::kNoCarrierCode && (timed.nCarrierCode < 44 || timed.nCarrierCode > 254))
        return "ProntoToTimed: carrier code " + std::to_string(timed.nCarrierCode);
    for (const auto* part : {&timed.intro, &timed.repeat})
        for (unsigned v : *part)
            if (v < 1 || v > 0xFFFF) return "ProntoToTimed: duration " + std::to_string(v);
    if (timed.intro.size() != code.intro.size() || timed.repeat.size() != code.repeat.size())
        return "ProntoToTimed: intro/repeat split changed";

    // Learner units are a fixed point of the trip through Pronto.
    ircode::CTimedCode again;
    if (!ircode::ProntoToTimed(ircode::TimedToPronto(timed), again, error))
        return "ProntoToTimed: refused its own export: " + error;
    if (again.nCarrierCode != timed.nCarrierCode) return "Pronto export changed the carrier code";
    bool inRange = true; // an unmodulated export cannot state more than 64706 periods
    for (const auto* part : {&timed.intro, &timed.repeat})
        for (unsigned v : *part) inRange = inRange && (timed.nCarrierCode != ircode::kNoCarrierCode || v <= 64706);
    if (inRange && (again.intro != timed.intro || again.repeat != timed.repeat))
        return "Pronto export changed the durations";

    if (timed.intro.size() % 2 == 0 && timed.repeat.size() % 2 == 0) return BuildProblem(timed);
    return {};
}

} // namespace ProntoText
