// The toggle and minimum frames of a sent code, from its decode.
#include "cli/SendProtocol.h"

#include <algorithm>

#include "cli/Cli.h"
#include "cli/ToggleState.h"
#include "ircode/SignalCode.h"
#include "ircode/formats/MatchText.h"

bool AdjustForProtocol(CLearnedCode& code, bool asLearned, CSendAdjustment& adjustment, std::string& error)
{
    adjustment = CSendAdjustment{};
    CIrSignal signal = SignalFromLearned(code);
    const std::vector<CProtocolMatch> matches = CommandProtocols().Decode(signal);
    if (matches.empty()) return true;
    const CProtocolMatch& match = matches.front();
    bool changed = false;
    if (match.bHasToggle && !asLearned && match.parameters.count("T")) {
        // The toggle belongs to the code without it; each press flips it.
        std::map<std::string, long long> parameters = match.parameters;
        const long long learned = parameters["T"];
        parameters.erase("T");
        CProtocolMatch key = match;
        key.parameters = parameters;
        key.strFlipperProtocol.clear();
        adjustment.strToggleKey = MatchText(key);
        adjustment.nToggle = LastToggle(adjustment.strToggleKey, learned) == 0 ? 1 : 0;
        parameters["T"] = adjustment.nToggle;
        CIrSignal rendered;
        if (!CommandProtocols().Encode(match.strProtocol, parameters, rendered, error)) return false;
        // The code keeps its layout (no intro where it had none) and the
        // gaps it was learned with.
        if (signal.introUs.empty() && rendered.HasRepeat()) rendered.introUs.clear();
        for (auto [from, to] : {std::pair{&signal.introUs, &rendered.introUs}, {&signal.repeatUs, &rendered.repeatUs}})
            if (!from->empty() && !to->empty() && from->size() % 2 == 0 && to->size() % 2 == 0)
                to->back() = from->back();
        rendered.nCarrierHz = signal.nCarrierHz;
        signal = rendered;
        changed = true;
        adjustment.strNote = match.strProtocol + " toggle T=" + std::to_string(adjustment.nToggle) +
                             " (it flips with every send; --as-learned keeps T=" + std::to_string(learned) + ")";
    } else if (match.nMinFrames > 1 && signal.HasRepeat()) {
        // A press sends the frame this many times however short it is.
        // Frames of one protocol last about as long as each other.
        const long long frame = std::max(1LL, TotalUs(signal.repeatUs));
        const int inIntro = static_cast<int>((TotalUs(signal.introUs) + frame / 2) / frame);
        for (int k = inIntro; k < match.nMinFrames; ++k)
            signal.introUs.insert(signal.introUs.end(), signal.repeatUs.begin(), signal.repeatUs.end());
        changed = inIntro < match.nMinFrames;
        if (changed)
            adjustment.strNote =
                match.strProtocol + ": at least " + std::to_string(match.nMinFrames) + " frames a press";
    }
    if (!changed) return true;
    CLearnedCode adjusted;
    if (!LearnedFromSignal(signal, adjusted, error)) {
        adjustment = CSendAdjustment{};
        return false;
    }
    code = adjusted;
    return true;
}
