#include "ircode/analysis/RepeatSearch.h"

#include <algorithm>
#include <array>

namespace ircode {

namespace RepeatSearch {

namespace {

std::uint64_t KeyOf(const tagPairs& pairs, int i) { return PairKey(pairs.pMarks[i], pairs.pSpaces[i]); }

// Keeps a repeat only when the capture shows enough copies of it.
tagFrame Checked(tagFrame found, int pairCount)
{
    if (found.nRepeat == 0 || found.nIntro + 3 * found.nRepeat > pairCount + 2) return {pairCount, 0};
    return found;
}

// The last position whose link is kNoEarlier.
int LastNewPair(const int* links, int length)
{
    int last = 0;
    for (int i = 0; i < length; ++i)
        if (links[i] == kNoEarlier) last = i;
    return last;
}

void LinkPlain(const tagPairs& pairs, int length)
{
    for (int i = 0; i < length; ++i) {
        pairs.pLinks[i] = kNoEarlier;
        for (int j = i - 1; j >= 0; --j) {
            if (pairs.pMarks[j] == pairs.pMarks[i] && pairs.pSpaces[j] == pairs.pSpaces[i]) {
                pairs.pLinks[i] = j;
                break;
            }
        }
    }
}

// The nearest earlier equal pair through a table of the latest position of
// each key (open addressing, more than twice the capacity in slots).
void LinkFast(const tagPairs& pairs, const std::uint64_t* keys, int length)
{
    constexpr unsigned kSlots = 4096;
    static_assert(kSlots >= 2 * kFastCapacity);
    std::array<int, kSlots> latest; // position + 1; 0 is a free slot
    latest.fill(0);
    for (int i = 0; i < length; ++i) {
        const std::uint64_t key = keys[i];
        unsigned slot = unsigned((key * 0x9E3779B97F4A7C15ull) >> 52) & (kSlots - 1);
        while (latest[slot] != 0 && keys[latest[slot] - 1] != key) slot = (slot + 1) & (kSlots - 1);
        pairs.pLinks[i] = latest[slot] != 0 ? latest[slot] - 1 : kNoEarlier;
        latest[slot] = i + 1;
    }
}

} // namespace

tagFrame FindPlain(const tagPairs& pairs, IHooks& hooks)
{
    const int length = pairs.nPairCount - 1;
    if (length < 1) return Checked({length, 0}, pairs.nPairCount);
    LinkPlain(pairs, length);
    const int start = LastNewPair(pairs.pLinks, length);
    for (int d = start; d < length; ++d) {
        for (int e = pairs.pLinks[d]; e != kNoEarlier; e = pairs.pLinks[e]) {
            hooks.KeepAlive();
            int k = 0;
            while (d + k < length && KeyOf(pairs, d + k) == KeyOf(pairs, e + k)) ++k;
            if (d + k == length) return Checked({e, d - e}, pairs.nPairCount);
        }
        if (hooks.IsAbortRequested()) break;
    }
    return Checked({length, 0}, pairs.nPairCount);
}

// Whether the run from d matches the one from e depends only on the shift
// d - e: tail[p] counts the pairs from the last back that equal those p
// before them (the Z-function of the reversed keys), so a visit is one look-up.
tagFrame FindFast(const tagPairs& pairs, IHooks& hooks)
{
    const int length = pairs.nPairCount - 1;
    if (length > kFastCapacity) return FindPlain(pairs, hooks);
    if (length < 1) return Checked({length, 0}, pairs.nPairCount);

    std::array<std::uint64_t, kFastCapacity> keys;
    for (int i = 0; i < length; ++i) keys[i] = KeyOf(pairs, i);
    LinkFast(pairs, keys.data(), length);

    auto back = [&](int t) { return keys[length - 1 - t]; };
    std::array<int, kFastCapacity> tail;
    tail[0] = length;
    for (int p = 1, left = 0, right = 0; p < length; ++p) {
        int n = p < right ? std::min(right - p, tail[p - left]) : 0;
        while (p + n < length && back(n) == back(p + n)) ++n;
        tail[p] = n;
        if (p + n > right) {
            left = p;
            right = p + n;
        }
    }

    const int start = LastNewPair(pairs.pLinks, length);
    for (int d = start; d < length; ++d) {
        for (int e = pairs.pLinks[d]; e != kNoEarlier; e = pairs.pLinks[e]) {
            hooks.KeepAlive();
            if (tail[d - e] >= length - d) return Checked({e, d - e}, pairs.nPairCount);
        }
        if (hooks.IsAbortRequested()) break;
    }
    return Checked({length, 0}, pairs.nPairCount);
}

} // namespace RepeatSearch

} // namespace ircode
