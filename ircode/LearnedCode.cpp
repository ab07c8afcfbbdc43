#include "ircode/LearnedCode.h"

#include <cmath>
#include <cstdio>

namespace ircode {

double PeriodUs(unsigned carrierCode) { return carrierCode * 0.25; }

int FrequencyHz(unsigned carrierCode)
{
    if (carrierCode == kNoCarrierCode || carrierCode == 0) return 0;
    return static_cast<int>(std::lround(4000000.0 / carrierCode));
}

int PairCount(const CLearnedCode& code) { return static_cast<int>(code.indexSequence.size() / 2); }

std::vector<unsigned> DurationsPeriods(const CLearnedCode& code)
{
    std::vector<unsigned> durations;
    const size_t n = static_cast<size_t>(PairCount(code)) * 2;
    durations.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const unsigned index = code.indexSequence[i];
        durations.push_back(index < code.timingTable.size() ? code.timingTable[index] : 0);
    }
    return durations;
}

std::vector<long> DurationsUs(const CLearnedCode& code)
{
    const std::vector<int> us = PeriodsToUs(DurationsPeriods(code), code.nCarrierCode);
    return std::vector<long>(us.begin(), us.end());
}

std::vector<int> PeriodsToUs(const std::vector<unsigned>& periods, unsigned carrierCode)
{
    const double period = PeriodUs(carrierCode);
    std::vector<int> us;
    us.reserve(periods.size());
    for (unsigned value : periods) us.push_back(static_cast<int>(std::lround(value * period)));
    return us;
}

void SplitPairs(const CLearnedCode& code, int& intro, int& repeat)
{
    // The header bytes keep only the low 8 bits of long captures; the index
    // sequence is the authority on how many pairs there are.
    const int pairs = PairCount(code);
    repeat = static_cast<int>(code.nRepeatPairs) <= pairs ? static_cast<int>(code.nRepeatPairs) : pairs;
    intro = pairs - repeat;
}

bool EndsWithStandInSpace(const CLearnedCode& code)
{
    int intro = 0, repeat = 0;
    SplitPairs(code, intro, repeat);
    if (intro + repeat == 0) return false;
    if (repeat == 0) return true;
    const size_t last = code.indexSequence.size() / 2 * 2 - 1;
    return intro == 0 && code.indexSequence[last] == code.indexSequence[last - 1];
}

std::string DescribeCarrier(unsigned carrierCode)
{
    char text[64];
    if (FrequencyHz(carrierCode) == 0)
        std::snprintf(text, sizeof text, "none (code %u)", carrierCode);
    else
        std::snprintf(text, sizeof text, "%.1f kHz (code %u)", FrequencyHz(carrierCode) / 1000.0, carrierCode);
    return text;
}

CTimedCode TimedFromLearned(const CLearnedCode& code)
{
    CTimedCode timed;
    timed.nCarrierCode = code.nCarrierCode;
    int intro, repeat;
    SplitPairs(code, intro, repeat);
    const std::vector<unsigned> durations = DurationsPeriods(code);
    timed.intro.assign(durations.begin(), durations.begin() + 2 * intro);
    timed.repeat.assign(durations.begin() + 2 * intro, durations.end());
    return timed;
}

} // namespace ircode
