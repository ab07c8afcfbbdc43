// The inference, one step a line: cut into pieces, group into a frame, read
// the coding, read the payload, write the IRP, render it back.
#include "ircode/inference/Infer.h"

#include "ircode/inference/Coding.h"
#include "ircode/inference/IrpWriter.h"
#include "ircode/inference/Payload.h"
#include "ircode/inference/Pieces.h"
#include "ircode/inference/RenderBack.h"

namespace ircode {

namespace {

// A key held: the intro, the repeat part twice (so that its copies show),
// the ending.
std::vector<int> HeldCapture(const CIrSignal& signal)
{
    std::vector<int> held = signal.introUs;
    const auto append = [&](const std::vector<int>& part) {
        // A part that starts where the last ended (a space after a space)
        // is merged into it.
        for (size_t i = 0; i < part.size(); ++i) {
            const bool mark = i % 2 == 0, nextIsMark = held.size() % 2 == 0;
            if (mark == nextIsMark)
                held.push_back(part[i]);
            else
                held.back() += part[i];
        }
    };
    if (signal.HasRepeat()) {
        // A repeat part that ends in a short space has no gap of its own
        // (the learner's stand-in for one): it is taken once, to its last mark.
        const std::vector<int>& repeat = signal.repeatUs;
        if (repeat.size() % 2 == 0 && repeat.back() < kLeastGapUs) {
            append({repeat.begin(), repeat.end() - 1});
        } else {
            append(repeat);
            append(repeat);
        }
    }
    append(signal.endingUs);
    return held;
}

// Flashes this short are no carrier burst a remote sends (a cycle or two of
// it): a run of them that a gap parts from the frame is a glitch.
constexpr int kGlitchUs = 100;

// The glitch before the frame taken off: its durations, 0 where there is none.
size_t DropLeadingGlitch(std::vector<int>& durationsUs)
{
    for (size_t i = 1; i + 1 < durationsUs.size(); i += 2) {
        if (durationsUs[i - 1] >= kGlitchUs) return 0;
        if (durationsUs[i] < kGlitchUs) continue;
        if (durationsUs[i] < kLeastGapUs) return 0;
        durationsUs.erase(durationsUs.begin(), durationsUs.begin() + long(i + 1));
        return i + 1;
    }
    return 0;
}

std::vector<int> FrameDurations(const std::vector<CPiece>& frame)
{
    std::vector<int> d;
    for (const CPiece& piece : frame) {
        d.insert(d.end(), piece.durationsUs.begin(), piece.durationsUs.end());
        if (piece.nGapUs) d.push_back(piece.nGapUs);
    }
    return d;
}

bool Fail(CInferredSignal& inferred, std::string why)
{
    inferred.bExplained = false;
    inferred.strWhyNot = std::move(why);
    inferred.strIrp.clear();
    return false;
}

} // namespace

bool InferSignal(const CIrSignal& signal, CInferredSignal& inferred)
{
    inferred = CInferredSignal{};
    inferred.nCarrierHz = signal.nCarrierHz;
    std::vector<int> held = HeldCapture(signal);
    const size_t glitch = inferred.nGlitchDurations = DropLeadingGlitch(held);
    CFrameLayout layout = GroupPieces(SplitAtGaps(held));
    inferred.notes = layout.notes;
    if (glitch)
        inferred.notes.push_back("a glitch of " + std::to_string(glitch) + " durations under " +
                                 std::to_string(kGlitchUs) + " us before the frame is left out");
    if (layout.frame.empty()) return Fail(inferred, "it holds no durations");
    std::string why;
    if (!ReadCoding(layout.frame, layout.repeat != EInferredRepeat::Once, inferred, why)) return Fail(inferred, why);
    ReadPayload(inferred);
    inferred.repeat = layout.repeat;
    inferred.nFrames = layout.nFrames;
    if (layout.repeat == EInferredRepeat::Distinct) {
        const double bias = inferred.dBiasUs;
        inferred.repeatFrameUs = layout.repeatFrame.durationsUs;
        if (layout.repeatFrame.nGapUs) inferred.repeatFrameUs.push_back(layout.repeatFrame.nGapUs);
        for (size_t i = 0; i < inferred.repeatFrameUs.size(); ++i)
            inferred.repeatFrameUs[i] += int(i % 2 ? bias : -bias);
    }
    if (signal.nCarrierHz <= 0) inferred.notes.push_back("no carrier given: 38 kHz written");
    if (layout.frame.back().nGapUs == 0) inferred.notes.push_back("the capture ends without a gap: 100 ms written");
    inferred.strIrp = WriteInferredIrp(inferred);
    CIrSignal rendered;
    if (!RenderInferredIrp(inferred.strIrp, rendered, why))
        return Fail(inferred, "its IRP " + inferred.strIrp + " does not render: " + why);
    const std::vector<int>& first = rendered.introUs.empty() ? rendered.repeatUs : rendered.introUs;
    if (!FrameMatches(first, FrameDurations(layout.frame), why))
        return Fail(inferred, "its IRP " + inferred.strIrp + " does not render back: " + why);
    if (layout.repeat == EInferredRepeat::Distinct) {
        std::vector<int> repeat = layout.repeatFrame.durationsUs;
        if (layout.repeatFrame.nGapUs) repeat.push_back(layout.repeatFrame.nGapUs);
        if (!FrameMatches(rendered.repeatUs, repeat, why))
            return Fail(inferred, "its IRP " + inferred.strIrp + " does not render its repeat back: " + why);
    }
    inferred.bExplained = true;
    return true;
}

const char* CodingName(EInferredCoding coding)
{
    switch (coding) {
    case EInferredCoding::None: return "plain durations";
    case EInferredCoding::PulseDistance: return "pulse distance";
    case EInferredCoding::PulseWidth: return "pulse width";
    case EInferredCoding::PulseBoth: return "pulse distance and width";
    case EInferredCoding::Biphase: return "biphase";
    case EInferredCoding::FourSymbol: return "4 symbols";
    }
    return "none";
}

const char* RepeatName(EInferredRepeat repeat)
{
    switch (repeat) {
    case EInferredRepeat::Once: return "sent once";
    case EInferredRepeat::Repeated: return "frame repeated";
    case EInferredRepeat::Distinct: return "repeat frame";
    }
    return "sent once";
}

size_t InferredBitCount(const CInferredSignal& inferred)
{
    size_t n = 0;
    for (const CInferredSection& section : inferred.sections) n += section.bits.size();
    return n;
}

} // namespace ircode
