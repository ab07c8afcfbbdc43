// A signal prepared for matching: its durations with receiver glitches
// merged, where its repeat part begins, where a frame may start. Prepared
// once per signal and read, never changed, by every protocol's match.
#pragma once

#include <cstddef>
#include <vector>

#include "ircode/Signal.h"

namespace ircode {

struct CIrpInput {
    std::vector<int> durations;    // flash positive, gap negative, alternating, a flash first
    size_t nRepeatStart = 0;       // where the signal's repeat part begins; durations.size(): none
    size_t nCoverageBase = 0;      // the intro and one repeat: what the frames must mostly explain
    std::vector<size_t> starts;    // where a frame may begin: the start and after each long gap
    std::vector<int> frameCounts;  // per start: durations to the first frame gap; negative: the end came first
    std::vector<long long> sumsUs; // per place, and one past the end: the durations before it, summed whole
    int nCarrierHz = 0;
};

// Fills input from signal, reusing its room.
void PrepareIrpInput(const CIrSignal& signal, CIrpInput& input);

// Starts tried per signal.
constexpr size_t kIrpMaxStarts = 24;

// Frames of fixed length are counted to the first gap this long (frameCounts).
constexpr int kIrpFrameGapUs = 10000;

} // namespace ircode
