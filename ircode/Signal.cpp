#include "ircode/Signal.h"

#include <numeric>

namespace ircode {

std::vector<int> HeldDurations(const CIrSignal& signal, int repeats)
{
    std::vector<int> durations = signal.introUs;
    for (int k = 0; k < repeats; ++k) durations.insert(durations.end(), signal.repeatUs.begin(), signal.repeatUs.end());
    durations.insert(durations.end(), signal.endingUs.begin(), signal.endingUs.end());
    return durations;
}

long long TotalUs(const std::vector<int>& durations)
{
    return std::accumulate(durations.begin(), durations.end(), 0LL);
}

} // namespace ircode
