// The match policy: every tolerance the decoder applies when it compares a
// measured duration with an expected one, in one place, so that the matchers
// and the prefilters that rule protocols out early read the same rules.
#pragma once

#include <algorithm>
#include <cmath>

namespace ircode {

struct CIrpMatchPolicy {
    // A duration fits within dRelative of itself plus dAbsoluteUs: +-15 %
    // jitter and a mark/space bias of 100 us, with margin.
    double dRelative = 0.2;
    double dAbsoluteUs = 150;
    // A duration's error is scored relative to expected + dScoreOffsetUs, so
    // that short durations do not dominate the mean.
    double dScoreOffsetUs = 100;
    // A frame's final gap fits from dTrailingFraction of itself on, or from
    // dTrailingUs on, however long: the capture may end inside it.
    double dTrailingFraction = 0.5;
    double dTrailingUs = 20000;
    // An expected duration shorter than this may be missing from the input
    // (merged into a neighbour by the receiver).
    double dAbsorbedUs = 150;

    double Tolerance(double expectedUs) const { return dRelative * expectedUs + dAbsoluteUs; }
    bool Fits(double measuredUs, double expectedUs) const
    {
        return std::fabs(measuredUs - expectedUs) <= Tolerance(expectedUs);
    }
    double Score(double measuredUs, double expectedUs) const
    {
        return std::fabs(measuredUs - expectedUs) / (expectedUs + dScoreOffsetUs);
    }
    // The least a measured final gap may be for an expected one.
    double LeastTrailingUs(double expectedUs) const { return std::min(expectedUs * dTrailingFraction, dTrailingUs); }
    bool TakesTrailing(double measuredUs, double expectedUs) const
    {
        return measuredUs >= expectedUs * dTrailingFraction || measuredUs >= dTrailingUs;
    }
};

} // namespace ircode
