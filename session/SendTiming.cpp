#include "session/SendTiming.h"

#include <vector>

#include "ircode/CodeBuilder.h"

using namespace ircode;

double FrameMs(const CLearnedCode& code, long repeats)
{
    const std::vector<long> durations = DurationsUs(code);
    int intro = 0, repeat = 0;
    SplitPairs(code, intro, repeat);
    double all = 0, repeated = 0;
    for (size_t i = 0; i < durations.size(); ++i) {
        all += static_cast<double>(durations[i]);
        if (i >= static_cast<size_t>(2 * intro)) repeated += static_cast<double>(durations[i]);
    }
    if (repeat == 0) repeated = all;
    return (all + static_cast<double>(repeats) * repeated) / 1000.0;
}

bool KeepOneFrame(CLearnedCode& code, std::string& error)
{
    int intro = 0, repeat = 0;
    SplitPairs(code, intro, repeat);
    if (intro == 0 || repeat == 0 || intro < repeat) return true;
    CTimedCode timed = TimedFromLearned(code);
    timed.repeat.clear();
    return BuildLearnedCode(timed, code, error);
}
