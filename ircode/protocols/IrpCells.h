// What one decode's comparisons made of each duration: per duration, the
// range of values that would have decided every comparison alike, the
// terms each cursor's timing error was summed from, and the comparisons
// made between such sums. A later signal whose durations lie in the ranges
// and whose sums compare alike is decided the same way throughout.
#pragma once

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ircode/protocols/IrpInput.h"
#include "ircode/protocols/IrpMatchPolicy.h"

namespace ircode {

struct CIrpFrameEnd;

// One symbol of a pulse-distance bitspec with its tolerances worked out.
struct CIrpPairSymbol {
    double dFlashUs, dGapUs;       // both positive
    double dFlashTol, dGapTol;     // how far a measured duration may be off
    double dFlashScale, dGapScale; // what a relative error divides by
};

// A flash and gap's error against a pair symbol; the matcher and the
// errors summed again from the terms both take it from here.
inline double IrpPairError(const CIrpPairSymbol& symbol, double flash, double gap)
{
    return std::fabs(flash - symbol.dFlashUs) / symbol.dFlashScale + std::fabs(gap - symbol.dGapUs) / symbol.dGapScale;
}

// One term of a cursor's error sum: a duration's score, or a pulse-distance
// pair's error. The terms of a cursor run back through their parents, and
// a parent is always an earlier term.
struct CIrpErrorTerm {
    int nParent;                    // the term summed before; -1: none
    std::uint32_t nIndex;           // the duration (a pair: its flash)
    const CIrpPairSymbol* pPair;    // a pair's symbol; nullptr: one duration
    const CIrpMatchPolicy* pPolicy; // a duration's scoring
    double dConsumed, dExpected;    // a duration: what of it was taken before, and what it was compared with
    bool bCapped;                   // a final gap scored as at most what was expected

    double Value(const std::vector<int>& d) const
    {
        if (pPair) return IrpPairError(*pPair, double(d[nIndex]), double(-d[nIndex + 1]));
        const double remaining = std::abs(d[nIndex]) - dConsumed;
        return pPolicy->Score(bCapped ? std::min(remaining, dExpected) : remaining, dExpected);
    }
};

class CIrpCells {
public:
    // Every value open for each of durations; what the decode compares narrows them.
    void Begin(const std::vector<int>& durations);
    // A decision that rests on more than one duration in a way not kept
    // (an extent's rest): nothing is kept of this decode.
    void Drop() { m_bKept = false; }
    bool Kept() const { return m_bKept; }

    // The comparison of |d[i]| with bound came out with it above (or not):
    // the values on the same side stay, less a microsecond of margin for
    // the rounding of the matcher's own arithmetic.
    void Side(size_t i, double bound, bool above);
    // |d[i]| - consumed within tolerance of expected: fitted (or not).
    void Within(size_t i, double consumed, double expected, double tolerance, bool fitted);
    // An integer range that decides alike exactly.
    void Exact(size_t i, int low, int high)
    {
        m_lo[i] = std::max(m_lo[i], low);
        m_hi[i] = std::min(m_hi[i], high);
    }

    // A frame-end test on sums of durations (IrpMayEndAt) that came out as
    // result: a later signal must pass it alike.
    void Again(const CIrpFrameEnd& end, const CIrpMatchPolicy& policy, size_t start, bool result)
    {
        m_again.push_back({&end, &policy, start, result});
    }

    // An extent's rest decided alike within slack of the durations
    // [from, to) summed: a later signal's sum must lie within it too.
    void Rest(size_t from, size_t to, long long sum, int slack) { m_rests.push_back({from, to, sum, slack}); }

    // A term summed after parent (-1: none); its number, for its cursor.
    int Add(const CIrpErrorTerm& term)
    {
        m_terms.push_back(term);
        return static_cast<int>(m_terms.size()) - 1;
    }
    // The matcher's comparison of two sums, a < b - 1e-9, came out as less.
    void Compare(int a, int b, bool less) { m_compares.push_back({a, b, less}); }

    // Keeps only the terms the given cursors' sums and the comparisons
    // read, renumbered; roots are renumbered in place.
    void Compact(std::vector<int>& roots);
    // Whether durations of the same signs lie in the ranges and compare
    // alike; sums then holds each term's sum (the cursor's error) under
    // them.
    bool Holds(const CIrpInput& input, std::vector<double>& sums) const;

private:
    struct CCompare {
        int nA, nB;
        bool bLess;
    };
    struct CAgain {
        const CIrpFrameEnd* pEnd;
        const CIrpMatchPolicy* pPolicy;
        size_t nStart;
        bool bResult;
    };
    std::vector<CAgain> m_again;
    struct CRest {
        size_t nFrom, nTo;
        long long nSum;
        int nSlack;
    };
    std::vector<CRest> m_rests;
    const std::vector<int>* m_pDurations = nullptr;
    std::vector<int> m_lo, m_hi;
    std::vector<CIrpErrorTerm> m_terms;
    std::vector<CCompare> m_compares;
    bool m_bKept = false;
};

} // namespace ircode
