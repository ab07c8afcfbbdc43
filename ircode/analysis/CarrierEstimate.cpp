#include "ircode/analysis/CarrierEstimate.h"

#include <cstdlib>
#include <utility>

namespace ircode {

namespace CarrierEstimate {

bool CHistogram::Add(int cycleLength)
{
    for (tagEntry& entry : m_entries) {
        if (entry.nValue == cycleLength) {
            ++entry.nCount;
            return true;
        }
        if (entry.nValue == 0) {
            entry = {cycleLength, 1};
            return true;
        }
    }
    return false;
}

void CHistogram::SortAnalysed()
{
    for (int p = 0; p + 1 < kAnalysed; ++p)
        for (int q = p + 1; q < kAnalysed; ++q)
            if (m_entries[p].nValue > m_entries[q].nValue) std::swap(m_entries[p], m_entries[q]);
}

double CHistogram::PeriodValue() const
{
    int total = 0;
    for (int k = 0; k < kAnalysed; ++k) total += m_entries[k].nCount;
    int dominant = 0;
    int dominantCount = 0;
    for (int k = 0; k < kAnalysed; ++k) {
        if (m_entries[k].nValue != 0 && m_entries[k].nCount > dominantCount) {
            dominant = m_entries[k].nValue;
            dominantCount = m_entries[k].nCount;
        }
    }
    int weightedSum = 0;
    int weight = 0;
    for (int k = 0; k < kAnalysed; ++k) {
        const tagEntry& entry = m_entries[k];
        if (total == 0 || entry.nCount * 1000 / total <= 10) continue;
        if (std::abs(entry.nValue - dominant) * 10 >= dominant) continue;
        weightedSum += entry.nValue * entry.nCount;
        weight += entry.nCount;
    }
    // The dominant entry always qualifies once a cycle was counted.
    return weight == 0 ? 0.0 : 2.0 * weightedSum / weight;
}

int EffectiveRate(int sampleRate) { return sampleRate == 1 || sampleRate == 2 ? sampleRate : 3; }

unsigned CodeOf(double x, int sampleRate)
{
    static constexpr double kScale[] = {0.125, 0.25, 1.0};
    return static_cast<unsigned>(x * kScale[EffectiveRate(sampleRate) - 1] + 0.5);
}

int FrequencyOf(double x, int sampleRate)
{
    static constexpr double kTicksPerSecond[] = {32'000'000.0, 16'000'000.0, 4'000'000.0};
    if (x <= 0) return 0;
    return static_cast<int>(kTicksPerSecond[EffectiveRate(sampleRate) - 1] / x);
}

} // namespace CarrierEstimate

} // namespace ircode
