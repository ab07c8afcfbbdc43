// The learner's own analysis applied to a capture another device made (a
// .ir raw entry, mode2 text, a Broadlink code): the durations in carrier
// periods, the timing table with its grouping, the repeat search and the
// bounded final gap, giving the learned code the learner would have made.
// What exceeds the learner's limits gets its status and the reason, never a
// code cut to fit.
#pragma once

#include <string>

#include "ircode/LearnedCode.h"
#include "ircode/Signal.h"

namespace ircode {

// The learner's statuses for what it cannot hold.
constexpr int kAnalysisSuccess = 100;
constexpr int kAnalysisTiming = 104; // no usable carrier, or 16 or more durations after grouping
constexpr int kAnalysisSize = 105;   // more than the learner holds
// Pairs one capture holds, and the largest learned code in bytes.
constexpr int kCapturePairs = 1500;
constexpr int kLargestCodeBytes = 217;

struct CCaptureAnalysis {
    int nStatus = kAnalysisSuccess;
    std::string strReason; // why not 100
    bool bHasCode = false; // a code was made (100, or 105 for its size)
    CLearnedCode code;
    int nPairs = 0;            // pairs of the capture
    int nDistinct = 0;         // distinct durations before grouping
    bool bEndedAtMark = false; // the capture's last space was taken as the longest
};

// With noRepeatSearch the whole capture is one frame; a frame without repeat
// is sent continuously unless single.
CCaptureAnalysis AnalyzeCapture(const CIrSignal& capture, bool noRepeatSearch = false, bool single = false);

} // namespace ircode
