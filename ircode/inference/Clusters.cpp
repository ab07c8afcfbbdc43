// Grouping of measured durations, bias and unit.
#include "ircode/inference/Clusters.h"

#include <algorithm>
#include <cmath>

namespace ircode {

std::vector<CDurationCluster> ClusterDurations(std::vector<int> values)
{
    std::sort(values.begin(), values.end());
    std::vector<CDurationCluster> clusters;
    double sum = 0;
    for (int us : values) {
        if (clusters.empty() || us > clusters.back().nLeastUs * kClusterSpread) {
            if (!clusters.empty()) clusters.back().dCentreUs = sum / clusters.back().nCount;
            clusters.push_back({0, us, us, 0});
            sum = 0;
        }
        clusters.back().nMostUs = us;
        ++clusters.back().nCount;
        sum += us;
    }
    if (!clusters.empty()) clusters.back().dCentreUs = sum / clusters.back().nCount;
    return clusters;
}

int ClusterOf(const std::vector<CDurationCluster>& clusters, int us)
{
    for (size_t i = 0; i < clusters.size(); ++i)
        if (us >= clusters[i].nLeastUs && us <= clusters[i].nMostUs) return int(i);
    return -1;
}

double EstimateBias(double shortestMarkUs, double shortestSpaceUs)
{
    if (shortestMarkUs <= 0 || shortestSpaceUs <= 0) return 0;
    const double ratio = shortestMarkUs / shortestSpaceUs;
    // Beyond this the two are meant to differ (a 1:2 symbol), not biased.
    constexpr double kMostBiasRatio = 1.6;
    if (ratio > kMostBiasRatio || ratio < 1 / kMostBiasRatio) return 0;
    return (shortestMarkUs - shortestSpaceUs) / 2;
}

namespace {

constexpr double kUnitMarginRelative = 0.07;
constexpr double kUnitMarginUs = 30;
constexpr double kLeastUnitUs = 50;

} // namespace

bool IsMultiple(double lengthUs, double unitUs, int& multiple)
{
    if (unitUs <= 0) return false;
    multiple = int(std::lround(lengthUs / unitUs));
    return multiple >= 1 && std::fabs(lengthUs - multiple * unitUs) <= kUnitMarginRelative * lengthUs + kUnitMarginUs;
}

double FitUnit(const std::vector<double>& lengthsUs)
{
    if (lengthsUs.empty()) return 0;
    const double shortest = *std::min_element(lengthsUs.begin(), lengthsUs.end());
    // The shortest length is 1, 2, 3 or 4 units: the first that fits every
    // length is the greatest unit. It is refined to the least-squares fit of
    // the multiples so that long lengths do not drift.
    for (int k = 1; k <= 4; ++k) {
        double unit = shortest / k;
        if (unit < kLeastUnitUs) break;
        double num = 0, den = 0;
        bool fits = true;
        for (double length : lengthsUs) {
            int m = 0;
            if (!IsMultiple(length, unit, m)) {
                fits = false;
                break;
            }
            num += length * m;
            den += double(m) * m;
        }
        if (!fits) continue;
        unit = num / den;
        int m = 0;
        if (std::all_of(lengthsUs.begin(), lengthsUs.end(), [&](double l) { return IsMultiple(l, unit, m); }))
            return unit;
    }
    return 0;
}

} // namespace ircode
