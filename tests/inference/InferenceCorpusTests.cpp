// The shared corpus's raw captures that no protocol names: each inferred so
// that its IRP, rendered as encode renders a protocol, gives back the
// capture's first frame within the decoder's tolerance, or said why not.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "ircode/inference/Infer.h"
#include "ircode/protocols/IrpMatchPolicy.h"
#include "ircode/protocols/Protocols.h"
#include "tests/capture/CorpusCaptures.h"

using namespace ircode;

namespace {

// As measured when the inference was written; fewer is a regression.
constexpr int kLeastInferred = 164;

std::string CorpusDir() { return CorpusDirectory(IRLEARNER_SOURCE_DIR "/../shared/corpus"); }

// The rendered frame against the start of the capture: every duration but
// the frame's final gap within tolerance, that gap no longer than the
// capture's space there (the capture may end inside it).
bool RendersFirstFrame(const std::string& irp, const std::vector<int>& captureUs, std::string& why)
{
    CProtocolSet set;
    CIrSignal rendered;
    if (!set.AddText("inferred = " + irp + "\n", "inferred", why) || !set.Encode("inferred", {}, rendered, why))
        return false;
    const std::vector<int>& frame = rendered.introUs.empty() ? rendered.repeatUs : rendered.introUs;
    const CIrpMatchPolicy policy;
    for (size_t i = 0; i < frame.size(); ++i) {
        const bool last = i + 1 == frame.size();
        if (i >= captureUs.size()) {
            if (last) return true; // the capture ends at the frame's last mark
            why = "the rendered frame is longer than the capture";
            return false;
        }
        if (last ? (policy.TakesTrailing(captureUs[i], frame[i]) || policy.Fits(captureUs[i], frame[i]))
                 : policy.Fits(captureUs[i], frame[i]))
            continue;
        why = "duration " + std::to_string(i + 1) + ": " + std::to_string(frame[i]) + " rendered for " +
              std::to_string(captureUs[i]);
        return false;
    }
    return true;
}

TEST(InferenceCorpus, EveryUnnamedCaptureIsInferredOrSaysWhy)
{
    const std::vector<CCorpusCapture> corpus = LoadCorpusCaptures(CorpusDir());
    if (corpus.empty()) GTEST_SKIP() << "no corpus at " << CorpusDir() << " (../shared beside the checkout)";
    int unnamed = 0, inferred = 0;
    std::map<std::string, int> reasons;
    for (const CCorpusCapture& capture : corpus) {
        CIrSignal signal;
        signal.nCarrierHz = capture.nCarrierHz;
        signal.introUs = capture.durationsUs;
        if (!CProtocolSet::Shipped().Decode(signal).empty()) continue;
        ++unnamed;
        SCOPED_TRACE(capture.strId);
        CInferredSignal result;
        if (!InferSignal(signal, result)) {
            EXPECT_FALSE(result.strWhyNot.empty());
            EXPECT_TRUE(result.strIrp.empty());
            std::string kind = result.strWhyNot.substr(0, result.strWhyNot.find_first_of("0123456789"));
            ++reasons[kind];
            continue;
        }
        ++inferred;
        std::string why;
        const std::vector<int> frame(capture.durationsUs.begin() + long(result.nGlitchDurations),
                                     capture.durationsUs.end());
        EXPECT_TRUE(RendersFirstFrame(result.strIrp, frame, why)) << why << "\n" << result.strIrp;
    }
    std::printf("corpus: %zu captures, %d named by no protocol, %d of them inferred\n", corpus.size(), unnamed,
                inferred);
    for (const auto& [reason, count] : reasons) std::printf("  %4d not inferred: %s...\n", count, reason.c_str());
    EXPECT_GE(inferred, kLeastInferred);
}

} // namespace
