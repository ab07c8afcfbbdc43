// The repeat-frame search on plain arrays: back-links between equal pairs,
// the earliest copy that runs to the end, the check for enough copies; the
// literal search, kept as the reference, and the one the learner runs.
#pragma once

#include <cstdint>

namespace ircode {

namespace RepeatSearch {

// The search lets its host stay responsive (once per occurrence visited)
// and interrupt it (asked once per candidate start without a match).
class IHooks {
public:
    virtual void KeepAlive() = 0;
    virtual bool IsAbortRequested() = 0;

protected:
    ~IHooks() = default;
};

// The first nPairCount pairs of the buffers; links receives one entry per
// pair that takes part (all but the last).
struct tagPairs {
    const int* pMarks;
    const int* pSpaces;
    int* pLinks;
    int nPairCount;
};

struct tagFrame {
    int nIntro;
    int nRepeat; // 0: no repeat, and nIntro is the whole capture
};

// Position a link holds for a pair without an earlier equal pair.
constexpr int kNoEarlier = -2;

// The largest capture the fast search takes; longer ones go to the plain one.
constexpr int kFastCapacity = 1500;

tagFrame FindPlain(const tagPairs& pairs, IHooks& hooks);
tagFrame FindFast(const tagPairs& pairs, IHooks& hooks);

// One key per pair, equal exactly when mark and space are.
inline std::uint64_t PairKey(int mark, int space)
{
    return std::uint64_t(std::uint32_t(mark)) << 32 | std::uint32_t(space);
}

} // namespace RepeatSearch

} // namespace ircode
