// The carrier estimate from a raw report's first carrier cycles, on plain
// values: the histogram of cycle lengths, the weighted mean around the
// dominant one, and its carrier code and frequency. No port, no clock.
#pragma once

#include <array>

#include "ircode/CarrierCode.h"

namespace ircode {

namespace CarrierEstimate {

using ircode::kNoCarrierCode;
// Codes that a learned code can carry as measured: 44 to 254.
constexpr unsigned kHighestCode = kHighestCarrierCode;

class CHistogram {
public:
    static constexpr int kEntries = 30;
    static constexpr int kAnalysed = 16;

    // Counts one cycle length; false when all entries hold other lengths
    // (the cycle is then left out). A free entry holds the length 0.
    bool Add(int cycleLength);
    // Ascending order of the first kAnalysed entries; the rest take no part.
    void SortAnalysed();
    // Twice the mean of the lengths within a tenth of the dominant one whose
    // share exceeds 10 per mille: the carrier period in units of 1/K s.
    double PeriodValue() const;

    struct tagEntry {
        int nValue;
        int nCount;
    };
    const std::array<tagEntry, kEntries>& Entries() const { return m_entries; }

private:
    std::array<tagEntry, kEntries> m_entries{};
};

// Sample rates 1 to 3 convert as themselves; any other value like 3.
int EffectiveRate(int sampleRate);
// The carrier code (period in 0.25 us, rounded half up) of period value x.
unsigned CodeOf(double x, int sampleRate);
// The carrier frequency in Hz of period value x.
int FrequencyOf(double x, int sampleRate);
// Codes outside 44..254 are looked up among the custom bands.
inline bool NeedsLookup(unsigned code) { return code <= kNoCarrierCode || code > kHighestCode; }

} // namespace CarrierEstimate

} // namespace ircode
