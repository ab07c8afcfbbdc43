// How far a learned code may stand from the capture it was learned from,
// and the other promises a learned code keeps: derived from the device's
// resolution and the learner's conversion and grouping rules, not from the
// learner's code.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/IrData.h"

// The report's words count sample ticks, at most 21 bits of them.
inline double TickUs(int sampleRate) { return sampleRate == 1 ? 0.0625 : sampleRate == 3 ? 0.5 : 0.125; }
inline double SaturationUs(int sampleRate) { return 0x1FFFFF * TickUs(sampleRate); }

// The durations the learner may merge with a given one, as a span [lo, hi]
// in microseconds, for every duration of the train.
//
// The bound. A learned duration is a count n of carrier periods Tc (the
// carrier code times 0.25 us). Converting a report word costs at most one
// period (marks are rounded up a period, spaces down), the report's edges
// are rounded to a sample tick each (two ticks), and the period the learner
// divides by (P, in 1/K s) differs from Tc by the carrier code's rounding, so
// n periods drift by n * |Tc - P/K|. On top of that the learner merges
// durations: near-equal words (within 2 ticks) fold together, and with the
// signal optimisation on a table entry joins the one below it when it lies
// within an eighth of it plus one period, and takes a representative of its
// group. Groups chain, so the merged value can be any member of the chain
// of the capture's own durations in which each lies within that step of the
// one below; the conversion's slack widens each step by two periods. So:
//   lo - tol <= n * Tc <= hi + tol, tol = Tc + 2 ticks + n * |Tc - P/K|,
// with [lo, hi] the span of the duration's chain, each clipped at the
// device's 21-bit count.
inline std::vector<std::pair<double, double>> MergeSpans(const std::vector<double>& durationsUs, bool optimised,
                                                         double periodUs, double tickUs)
{
    std::vector<double> sorted = durationsUs;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    // Chain boundaries over the distinct values.
    std::vector<std::size_t> chainStart(sorted.size());
    for (std::size_t k = 0; k < sorted.size(); ++k) {
        const double below = k ? sorted[k - 1] : 0;
        const double step = optimised ? below / 8 + 3 * periodUs : 3 * tickUs;
        chainStart[k] = (k && sorted[k] - below <= step) ? chainStart[k - 1] : k;
    }
    std::vector<double> chainEnd(sorted.size());
    for (std::size_t k = sorted.size(); k-- > 0;)
        chainEnd[k] = (k + 1 < sorted.size() && chainStart[k + 1] == chainStart[k]) ? chainEnd[k + 1] : sorted[k];
    std::vector<std::pair<double, double>> spans;
    for (double d : durationsUs) {
        const std::size_t k =
            static_cast<std::size_t>(std::lower_bound(sorted.begin(), sorted.end(), d) - sorted.begin());
        spans.emplace_back(sorted[chainStart[k]], chainEnd[k]);
    }
    return spans;
}

// The learned code's durations in carrier periods, mark, space, ... as its
// index sequence lists them.
inline std::vector<unsigned> LearnedPeriods(CIrSubFnObj& obj)
{
    std::vector<unsigned> periods;
    for (int i = 0; i < obj.m_indexSequence.GetSize(); ++i) {
        const UINT index = obj.m_indexSequence[i];
        periods.push_back(index < static_cast<UINT>(obj.m_timingTable.GetSize()) ? obj.m_timingTable[index] : 0);
    }
    return periods;
}

// Why the object is not one the learned-code frame can state, or empty.
inline std::string InvalidReason(CIrSubFnObj& obj)
{
    if (obj.IsObjValid()) return {};
    const int t = obj.m_timingTable.GetSize();
    if (t < 1 || t > 15) return "timing table of " + std::to_string(t);
    for (UINT v : obj.m_timingTable.Items())
        if (v > 65535) return "timing value above 65535";
    for (UINT i : obj.m_indexSequence.Items())
        if (i >= static_cast<UINT>(t)) return "index outside the table";
    if (obj.GetFnSize() > 255) return "frame longer than 255 bytes";
    return "invalid for another reason";
}
