// The real captures of ../shared/corpus/raw-signals.tsv as held keys for the
// device model, in the two forms the corpus test learns them: as recorded,
// and as one frame repeated three times.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "sim/Signal.h"
#include "tests/capture/CorpusCaptures.h"

inline std::string CorpusDir() { return CorpusDirectory(IRLEARNER_SOURCE_DIR "/../shared/corpus"); }

// The gap after one copy of the frame: the capture's own trailing space, or
// for a capture that ends with a mark its longest space but at least 20 ms,
// so that the copies stand apart as a remote's frames do.
inline int FrameGapUs(const CCorpusCapture& capture)
{
    const std::vector<int>& d = capture.durationsUs;
    if (d.size() % 2 == 0) return d.back();
    int longest = 0;
    for (std::size_t i = 1; i < d.size(); i += 2) longest = std::max(longest, d[i]);
    return std::max(longest, 20000);
}

// One frame of the repeated form: the capture with its gap.
inline std::vector<int> OneFrame(const CCorpusCapture& capture)
{
    std::vector<int> frame = capture.durationsUs;
    if (frame.size() % 2 != 0) frame.push_back(FrameGapUs(capture));
    return frame;
}

inline CHeldKey HeldKey(const CCorpusCapture& capture, bool repeated)
{
    CHeldKey key;
    key.strName = capture.strId;
    // The file's duty cycle (0.33 or 0.4) changes no carrier cycle's length,
    // so the model's default stands for it.
    key.signal.nCarrierHz = capture.nCarrierHz;
    if (!repeated) {
        key.signal.introUs = capture.durationsUs;
    } else {
        key.signal.introUs = OneFrame(capture);
        key.signal.repeatUs = key.signal.introUs;
        key.nRepeats = 2;
    }
    return key;
}
