// Input preparation: a receiver's glitches merged into their neighbours,
// the learner's stand-in final space made an unknown gap, the repeat part
// taken twice, and the places a frame may start.
#include "ircode/protocols/IrpInput.h"

#include <algorithm>
#include <cstdlib>

namespace ircode {

namespace {

constexpr int kGlitchUs = 100;        // shorter pieces are receiver noise
constexpr int kFillerUs = 65535;      // a receiver's "too long to count"
constexpr int kLongGapUs = 4000;      // a frame may start after such a gap
constexpr int kJoinGapUs = 20000;     // put between parts that would join two flashes: ends any frame
constexpr int kLongestUs = 100000000; // merged pieces stop growing at 100 s

} // namespace

void PrepareIrpInput(const CIrSignal& signal, CIrpInput& input)
{
    std::vector<int>& d = input.durations;
    d.clear();
    d.reserve(signal.introUs.size() + 2 * signal.repeatUs.size() + signal.endingUs.size() + 2);
    input.nCarrierHz = signal.nCarrierHz;
    input.nRepeatStart = static_cast<size_t>(-1);
    // Durations alternate mark and space by position; a glitch (a piece too
    // short to be sent, a zero, a filler in a mark's place) joins its
    // neighbours into one duration of theirs.
    // Merged pieces saturate: no duration of any protocol comes near. The
    // durations are written through a pointer into room made per part.
    auto take = [&](const std::vector<int>& part) {
        size_t n = d.size();
        d.resize(n + part.size() + 1);
        int* out = d.data();
        // Each part starts with a mark; one that follows a mark gets a gap between.
        if (n > 0 && out[n - 1] > 0) out[n++] = -kJoinGapUs;
        // Most parts hold no glitch: copied in one pass that only notes one,
        // and taken again piece by piece below when there is.
        unsigned glitch = 0;
        size_t at = 0;
        for (; at + 1 < part.size(); at += 2) {
            const int flash = part[at], gap = part[at + 1];
            glitch |= unsigned(flash < kGlitchUs) | unsigned(flash >= kFillerUs) | unsigned(gap < kGlitchUs);
            out[n + at] = flash;
            out[n + at + 1] = -std::min(gap, kLongestUs);
        }
        if (at < part.size()) {
            glitch |= unsigned(part[at] < kGlitchUs) | unsigned(part[at] >= kFillerUs);
            out[n + at] = part[at];
        }
        if (!glitch) {
            d.resize(n + part.size());
            return;
        }
        const auto add = [&](int us, bool isFlash) {
            us = std::min(us, kLongestUs);
            if (n > 0 && (out[n - 1] > 0) == isFlash) {
                const int merged = std::min(std::abs(out[n - 1]) + us, kLongestUs);
                out[n - 1] = isFlash ? merged : -merged;
            } else {
                out[n++] = isFlash ? us : -us;
            }
        };
        for (size_t i = 0; i < part.size(); ++i) {
            const int us = part[i] < 0 ? 0 : part[i];
            const bool isFlash = i % 2 == 0;
            if (us < kGlitchUs || (isFlash && us >= kFillerUs)) {
                if (isFlash && us >= kFillerUs) add(us, false);
                continue;
            }
            add(us, isFlash);
        }
        d.resize(n);
    };
    // A capture that ended with a mark is stored with a final space as
    // long as that mark: a stand-in for a gap never seen, not a gap. A code
    // learned as a single transmission ends so as well as a repeat part.
    auto standIn = [&] {
        const size_t n = d.size();
        if (n >= 2 && d[n - 1] < 0 && -d[n - 1] == d[n - 2] && d[n - 2] < kLongGapUs) d[n - 1] = -kJoinGapUs;
    };
    take(signal.introUs);
    if (signal.HasRepeat()) {
        input.nRepeatStart = d.size();
        // Twice: a learner may cut its repeat frame at another place than
        // the protocol, so one copy holds the end of a frame and the next
        // one's start.
        take(signal.repeatUs);
        input.nCoverageBase = d.size();
        standIn();
        take(signal.repeatUs);
        standIn();
    } else {
        input.nCoverageBase = d.size();
        standIn();
    }
    // What a protocol sends once after a key is released follows it all.
    if (!signal.endingUs.empty()) {
        take(signal.endingUs);
        standIn();
    }
    while (!d.empty() && d.front() < 0) {
        d.erase(d.begin());
        if (input.nRepeatStart != static_cast<size_t>(-1) && input.nRepeatStart > 0) --input.nRepeatStart;
        if (input.nCoverageBase > 0) --input.nCoverageBase;
    }
    if (input.nRepeatStart > d.size()) input.nRepeatStart = d.size();
    // Flashes lie at even indices: the durations alternate from a flash.
    input.starts.clear();
    for (size_t i = 0; i < d.size() && input.starts.size() < kIrpMaxStarts; i += 2)
        if (d[i] > 0 && (i == 0 || d[i - 1] <= -kLongGapUs || i == input.nRepeatStart)) input.starts.push_back(i);
    // Sums the prefilters read in place of walking the durations again.
    input.sumsUs.resize(d.size() + 1);
    long long sum = 0;
    for (size_t i = 0; i < d.size(); ++i) {
        input.sumsUs[i] = sum;
        sum += d[i] < 0 ? -static_cast<long long>(d[i]) : d[i];
    }
    input.sumsUs[d.size()] = sum;
    // Durations from each start to the first frame gap, the gap included;
    // starts ascend, so one gap found serves every start before it.
    input.frameCounts.clear();
    size_t gap = 0;
    bool found = false;
    for (size_t start : input.starts) {
        if (!found || gap < start) {
            gap = start;
            while (gap < d.size() && d[gap] > -kIrpFrameGapUs) ++gap;
            found = true;
        }
        input.frameCounts.push_back(gap < d.size() ? static_cast<int>(gap + 1 - start)
                                                   : -static_cast<int>(gap - start));
    }
}

} // namespace ircode
