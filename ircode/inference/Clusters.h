// Units and symbols: measured durations grouped into the few lengths a
// transmitter meant, the mark/space bias between them and the greatest unit
// that every length is a whole multiple of.
#pragma once

#include <vector>

namespace ircode {

struct CDurationCluster {
    double dCentreUs = 0; // the mean of its members
    int nLeastUs = 0, nMostUs = 0;
    int nCount = 0;
};

// Sorted by length. A cluster takes durations up to kClusterSpread times its
// shortest: +-10 % jitter stays in one, symbols 1 and 2 units apart (or 3
// and 4) fall apart.
constexpr double kClusterSpread = 1.3;
std::vector<CDurationCluster> ClusterDurations(std::vector<int> values);
// The cluster a duration belongs to, or -1.
int ClusterOf(const std::vector<CDurationCluster>& clusters, int us);

// The bias a receiver adds to marks and takes from spaces, estimated from
// the shortest mark and shortest space when they look meant to be equal
// (0 otherwise).
double EstimateBias(double shortestMarkUs, double shortestSpaceUs);

// The greatest unit (at least 50 us) that puts every length within a few
// per cent of a whole multiple; 0 when none does.
double FitUnit(const std::vector<double>& lengthsUs);
// Whether a length is a whole multiple of the unit within that margin.
bool IsMultiple(double lengthUs, double unitUs, int& multiple);

} // namespace ircode
