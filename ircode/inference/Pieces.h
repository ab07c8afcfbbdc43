// Sections and frames: a capture cut at its long gaps into pieces, and the
// pieces grouped into the sections of one frame, the copies of it and a
// repeat frame of its own.
#pragma once

#include <string>
#include <vector>

#include "ircode/inference/Inferred.h"

namespace ircode {

// Durations between two long gaps, mark first and last; the gap after it
// (0: the capture ends without one).
struct CPiece {
    std::vector<int> durationsUs;
    int nGapUs = 0;
};

// No leader's space is this short a gap, however short its bits.
constexpr int kLeastGapUs = 5000;

// Cut at every space longer than a leader could be.
std::vector<CPiece> SplitAtGaps(const std::vector<int>& durationsUs);

struct CFrameLayout {
    std::vector<CPiece> frame; // its sections, in order
    EInferredRepeat repeat = EInferredRepeat::Once;
    CPiece repeatFrame; // Distinct: the repeat frame
    int nFrames = 1;
    std::vector<std::string> notes;
};

// The pieces as a frame and how it repeats.
CFrameLayout GroupPieces(std::vector<CPiece> pieces);

// Whether two runs of durations are the same within the receiver's tolerance.
bool SameDurations(const std::vector<int>& a, const std::vector<int>& b);

} // namespace ircode
