// Cutting a capture into pieces and grouping them into a frame.
#include "ircode/inference/Pieces.h"

#include <algorithm>

#include "ircode/protocols/IrpMatchPolicy.h"

namespace ircode {

namespace {

// A first space this many times the common one is a leader's; a gap is
// longer than it by a margin for jitter.
constexpr int kLeaderOverCommon = 2;
constexpr double kGapOverLeader = 1.15;
// A frame with no leader: its gap is at least this, and this many times the
// longer of its common spaces.
constexpr int kLeastBareGapUs = 2000;
constexpr double kBareGapOverSpace = 2.5;
// How far apart two leaders' marks may lie.
constexpr double kLeaderMatch = 1.25;
// A piece this short holds no bits: a repeat code, not a section.
constexpr size_t kLeastSectionDurations = 9;

bool Similar(const CPiece& a, const CPiece& b) { return SameDurations(a.durationsUs, b.durationsUs); }

bool IsPrefix(const CPiece& cut, const CPiece& whole)
{
    if (cut.durationsUs.size() >= whole.durationsUs.size()) return false;
    const std::vector<int> head(whole.durationsUs.begin(), whole.durationsUs.begin() + long(cut.durationsUs.size()));
    return SameDurations(cut.durationsUs, head);
}

} // namespace

bool SameDurations(const std::vector<int>& a, const std::vector<int>& b)
{
    static const CIrpMatchPolicy s_policy;
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!s_policy.Fits(a[i], b[i])) return false;
    return true;
}

std::vector<CPiece> SplitAtGaps(const std::vector<int>& durationsUs)
{
    // A gap is longer than the leader's space: the first space, where it is
    // well above the common space, else no more than a few milliseconds. A
    // space before another leader's mark ends a frame or section too, however
    // short (a 5 ms gap after a 4.4 ms leader).
    int threshold = kLeastGapUs, leaderMark = 0, commonSpace = 0;
    if (durationsUs.size() > 2) {
        std::vector<int> marks, spaces;
        for (size_t i = 0; i < durationsUs.size(); ++i) (i % 2 ? spaces : marks).push_back(durationsUs[i]);
        std::nth_element(spaces.begin(), spaces.begin() + long(spaces.size() / 2), spaces.end());
        std::nth_element(marks.begin(), marks.begin() + long(marks.size() / 2), marks.end());
        commonSpace = spaces[spaces.size() / 2];
        if (durationsUs[1] > kLeaderOverCommon * commonSpace)
            threshold = std::max(threshold, int(durationsUs[1] * kGapOverLeader));
        if (durationsUs[0] > kLeaderOverCommon * marks[marks.size() / 2]) leaderMark = durationsUs[0];
        // Without a leader a frame's gap may be shorter than any leader's
        // space: a few times the longest of the common spaces does.
        if (leaderMark == 0 && durationsUs[1] <= kLeaderOverCommon * commonSpace) {
            std::nth_element(spaces.begin(), spaces.begin() + long(spaces.size() * 3 / 4), spaces.end());
            const int longCommon = spaces[spaces.size() * 3 / 4];
            threshold = std::min(threshold, std::max(kLeastBareGapUs, int(longCommon * kBareGapOverSpace)));
        }
    }
    const auto beforeLeader = [&](size_t i) {
        return leaderMark > 0 && i + 1 < durationsUs.size() && durationsUs[i] > kLeaderOverCommon * commonSpace &&
               durationsUs[i + 1] * kLeaderMatch >= leaderMark && durationsUs[i + 1] <= leaderMark * kLeaderMatch;
    };
    std::vector<CPiece> pieces(1);
    for (size_t i = 0; i < durationsUs.size(); ++i) {
        const bool space = i % 2 == 1;
        if (space && (durationsUs[i] >= threshold || beforeLeader(i))) {
            pieces.back().nGapUs = durationsUs[i];
            if (i + 1 < durationsUs.size()) pieces.emplace_back();
            continue;
        }
        pieces.back().durationsUs.push_back(durationsUs[i]);
    }
    // A short space at the very end is a piece's own: it closes the capture.
    CPiece& last = pieces.back();
    if (last.durationsUs.size() % 2 == 0 && !last.durationsUs.empty()) {
        last.nGapUs = last.durationsUs.back();
        last.durationsUs.pop_back();
    }
    if (last.durationsUs.empty()) pieces.pop_back();
    return pieces;
}

CFrameLayout GroupPieces(std::vector<CPiece> pieces)
{
    CFrameLayout layout;
    const size_t k = pieces.size();
    if (k == 0) return layout;
    // The whole frame again and again, perhaps cut in its last copy.
    for (size_t period = 1; period <= k / 2; ++period) {
        bool repeats = true;
        size_t whole = k;
        for (size_t i = 0; i + period < k && repeats; ++i) {
            if (Similar(pieces[i], pieces[i + period])) continue;
            if (i + period == k - 1 && IsPrefix(pieces[i + period], pieces[i])) {
                whole = k - 1;
                continue;
            }
            repeats = false;
        }
        if (!repeats) continue;
        if (whole < k) layout.notes.push_back("the last frame is cut short and left out");
        layout.frame.assign(pieces.begin(), pieces.begin() + long(period));
        layout.repeat = EInferredRepeat::Repeated;
        layout.nFrames = int((whole + period - 1) / period);
        // The gap after a frame is the one before the next copy.
        layout.frame.back().nGapUs = pieces[period - 1].nGapUs;
        return layout;
    }
    // A frame, then a shorter frame of its own repeated: twice at least, or
    // once when it is too short to be a section.
    for (size_t j = 1; j < k; ++j) {
        bool same = true;
        for (size_t i = j + 1; i < k && same; ++i)
            same = Similar(pieces[i], pieces[j]) || (i == k - 1 && IsPrefix(pieces[i], pieces[j]));
        if (!same) continue;
        if (k - j < 2 && pieces[j].durationsUs.size() >= kLeastSectionDurations) break;
        if (Similar(pieces[j], pieces[0])) break;
        // A lone flash before flashes of another length is no frame of its
        // own: the pieces make one frame of plain durations.
        if (j == 1 && pieces[0].durationsUs.size() == 1) break;
        layout.frame.assign(pieces.begin(), pieces.begin() + long(j));
        layout.repeat = EInferredRepeat::Distinct;
        layout.repeatFrame = pieces[j];
        if (j + 1 < k && pieces[j].nGapUs == 0) layout.repeatFrame.nGapUs = pieces[j + 1].nGapUs;
        layout.nFrames = int(k - j + 1);
        return layout;
    }
    layout.frame = std::move(pieces);
    return layout;
}

} // namespace ircode
