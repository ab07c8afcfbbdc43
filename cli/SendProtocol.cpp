// The toggle and minimum frames of a sent code, from its decode.
#include "cli/SendProtocol.h"

#include <algorithm>

#include "cli/Cli.h"
#include "cli/ToggleState.h"
#include "ircode/CodeBuilder.h"
#include "ircode/SignalCode.h"
#include "ircode/formats/MatchText.h"

using namespace ircode;

namespace {

// Remotes whose press sends the frame at least this many times, however
// short it is (receivers act on the later copies), whether or not the
// protocol's IRP writes its intro with them.
struct CMinFramesRow {
    const char* pszProtocolPrefix;
    int nFrames;
};
constexpr CMinFramesRow kMinFrames[] = {
    {"Sony", 3},
};

int MinFrames(const CProtocolMatch& match)
{
    int frames = std::max(1, match.nMinFrames);
    for (const CMinFramesRow& row : kMinFrames)
        if (match.strProtocol.rfind(row.pszProtocolPrefix, 0) == 0) frames = std::max(frames, row.nFrames);
    return frames;
}

} // namespace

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
        // The code keeps its layout: no intro where it had none, and where it
        // had one and the protocol's (X)* has none, the first frame.
        if (signal.introUs.empty() && rendered.HasRepeat()) rendered.introUs.clear();
        if (!signal.introUs.empty() && rendered.introUs.empty()) rendered.introUs = rendered.repeatUs;
        // It keeps the gaps it was learned with too.
        for (auto [from, to] : {std::pair{&signal.introUs, &rendered.introUs}, {&signal.repeatUs, &rendered.repeatUs}})
            if (!from->empty() && !to->empty() && from->size() % 2 == 0 && to->size() % 2 == 0)
                to->back() = from->back();
        rendered.nCarrierHz = signal.nCarrierHz;
        signal = rendered;
        changed = true;
        adjustment.strNote = match.strProtocol + " toggle T=" + std::to_string(adjustment.nToggle) +
                             " (it flips with every send; --as-learned keeps T=" + std::to_string(learned) + ")";
    } else if (const int minFrames = MinFrames(match); minFrames > 1 && signal.HasRepeat()) {
        // The intro gets the frames a press needs (an (X)* code's intro may
        // hold none). Frames of one protocol last about as long as each other.
        const long long frame = std::max(1LL, TotalUs(signal.repeatUs));
        const int inIntro = static_cast<int>((TotalUs(signal.introUs) + frame / 2) / frame);
        for (int k = inIntro; k < minFrames; ++k)
            signal.introUs.insert(signal.introUs.end(), signal.repeatUs.begin(), signal.repeatUs.end());
        changed = inIntro < minFrames;
        if (changed)
            adjustment.strNote = match.strProtocol + ": at least " + std::to_string(minFrames) + " frames a press";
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
