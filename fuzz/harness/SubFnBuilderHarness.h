// Arbitrary durations given to the command's sub-function builder: the
// first byte splits intro from repeat, the second picks the carrier, then
// 16-bit durations. Whatever it builds must be sendable, keep the durations
// (or their groups), and survive the Pronto export unchanged.
#pragma once

#include <cstdint>
#include <string>

#include "fuzz/harness/ProntoHarness.h"
#include "ircode/CodeBuilder.h"
#include "ircode/formats/Pronto.h"

namespace SubFnBuilder {

inline std::string Run(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return {};
    ircode::CTimedCode timed;
    timed.nCarrierCode = data[1] < 44 ? ircode::kNoCarrierCode : data[1] == 255 ? 254 : data[1];
    std::vector<unsigned> durations;
    for (std::size_t i = 2; i + 1 < size; i += 2) {
        const unsigned v = (unsigned{data[i]} << 8 | data[i + 1]) & 0x7FFF; // the learner's range
        durations.push_back(v == 0 ? 1 : v);
    }
    const std::size_t introWords = std::min<std::size_t>(durations.size(), 2 * std::size_t{data[0]});
    timed.intro.assign(durations.begin(), durations.begin() + static_cast<long>(introWords));
    timed.repeat.assign(durations.begin() + static_cast<long>(introWords), durations.end());

    if (const std::string p = ProntoText::BuildProblem(timed); !p.empty()) return p;
    ircode::CLearnedCode code;
    std::string error;
    if (!ircode::BuildLearnedCode(timed, code, error)) return {};

    // The learned code exported as Pronto text parses back to the same code.
    const std::string text = ircode::FormatPronto(ircode::TimedToPronto(ircode::TimedFromLearned(code)));
    ircode::CProntoCode pronto;
    ircode::CTimedCode back;
    ircode::CLearnedCode rebuilt;
    if (!ircode::ParsePronto(text, pronto, error)) return "the export does not parse: " + error;
    if (!ircode::ProntoToTimed(pronto, back, error)) return "the export does not convert: " + error;
    if (!ircode::BuildLearnedCode(back, rebuilt, error)) return "the export does not build: " + error;
    if (rebuilt.nCarrierCode != code.nCarrierCode || rebuilt.nIntroPairs != code.nIntroPairs ||
        rebuilt.nRepeatPairs != code.nRepeatPairs || rebuilt.timingTable != code.timingTable ||
        rebuilt.indexSequence != code.indexSequence)
        return "the Pronto export parses back to another code";
    return {};
}

} // namespace SubFnBuilder
