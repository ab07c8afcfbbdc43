#include "session/Capture.h"

#include <algorithm>
#include <vector>

using namespace ircode;

CIrSignal CaptureOf(const CIrLearner& learner)
{
    CIrSignal capture;
    capture.nCarrierHz = FrequencyHz(learner.m_nCarrierCode);
    const int pairs = std::clamp(learner.m_nPairCount, 0, IRL_MAX_PAIRS);
    std::vector<unsigned> periods;
    for (int i = 0; i < pairs; ++i)
        periods.insert(periods.end(), {static_cast<unsigned>(std::max(learner.m_marks[i], 0)),
                                       static_cast<unsigned>(std::max(learner.m_spaces[i], 0))});
    if (!periods.empty()) periods.pop_back();
    capture.introUs = PeriodsToUs(periods, learner.m_nCarrierCode);
    return capture;
}

int PairLimit(const CIrLearner& learner)
{
    // The reader stops one pair short of its room (199 of 200, 1499 of 1500).
    constexpr int kNormalRoom = 200, kExtendedRoom = 1500;
    return (learner.m_prefs.bExtendedCapture != 0 ? kExtendedRoom : kNormalRoom) - 1;
}

bool CaptureFull(const CIrLearner& learner) { return learner.m_nPairCount >= PairLimit(learner); }

int FramesIn(const CLearnedCode& code, int pairs)
{
    int intro = 0, repeat = 0;
    SplitPairs(code, intro, repeat);
    if (repeat <= 0) return 1;
    const int copies = std::max(pairs - intro, 0);
    return (intro > 0 ? 1 : 0) + std::max((copies + repeat - 1) / repeat, intro > 0 ? 0 : 1);
}
