#include "ircode/SignalCode.h"

#include <cmath>
#include <cstdio>

namespace ircode {

namespace {

bool ToPeriods(const std::vector<int>& us, double periodUs, std::vector<unsigned>& periods, std::string& error)
{
    periods.clear();
    periods.reserve(us.size());
    for (size_t i = 0; i < us.size(); ++i) {
        if (us[i] <= 0) {
            error = "duration " + std::to_string(i + 1) + " is " + std::to_string(us[i]) +
                    " us: every duration must be positive";
            return false;
        }
        const double value = std::floor(us[i] / periodUs + 0.5);
        if (value > kLongestPeriods) {
            error = "duration " + std::to_string(i + 1) + " (" + std::to_string(us[i]) +
                    " us) is longer than the learner can state (" + std::to_string(kLongestPeriods) + " periods)";
            return false;
        }
        periods.push_back(value < 1 ? 1u : static_cast<unsigned>(value));
    }
    return true;
}

} // namespace

CIrSignal SignalFromTimed(const CTimedCode& timed)
{
    CIrSignal signal;
    signal.nCarrierHz = FrequencyHz(timed.nCarrierCode);
    signal.introUs = PeriodsToUs(timed.intro, timed.nCarrierCode);
    signal.repeatUs = PeriodsToUs(timed.repeat, timed.nCarrierCode);
    return signal;
}

CIrSignal SignalFromLearned(const CLearnedCode& code) { return SignalFromTimed(TimedFromLearned(code)); }

bool CarrierCodeOf(int carrierHz, unsigned& carrierCode, std::string& error)
{
    if (carrierHz == 0) {
        carrierCode = kNoCarrierCode;
        return true;
    }
    const long code = carrierHz > 0 ? std::lround(4000000.0 / carrierHz) : 0;
    if (code < static_cast<long>(kLowestCarrierCode) || code > static_cast<long>(kHighestCarrierCode)) {
        char text[128];
        std::snprintf(text, sizeof text,
                      "a carrier of %.1f kHz is outside the learner's carrier range (15.7 to 90.9 kHz)",
                      carrierHz / 1000.0);
        error = text;
        return false;
    }
    carrierCode = static_cast<unsigned>(code);
    return true;
}

bool TimedFromSignal(const CIrSignal& signal, CTimedCode& timed, std::string& error, CSignalReport* report)
{
    CSignalReport local;
    if (signal.IsEmpty()) {
        error = "the signal holds no durations";
        return false;
    }
    if (!CarrierCodeOf(signal.nCarrierHz, timed.nCarrierCode, error)) return false;
    std::vector<int> intro = signal.introUs;
    if (!signal.HasRepeat() && intro.size() % 2 != 0) {
        intro.push_back(intro.back());
        local.bGapAdded = true;
    }
    if (intro.size() % 2 != 0 || signal.repeatUs.size() % 2 != 0) {
        error = "the intro and the repeat must each be whole mark/space pairs";
        return false;
    }
    const double period = PeriodUs(timed.nCarrierCode);
    if (!ToPeriods(intro, period, timed.intro, error)) return false;
    if (!ToPeriods(signal.repeatUs, period, timed.repeat, error)) return false;
    if (report) *report = local;
    return true;
}

bool LearnedFromSignal(const CIrSignal& signal, CLearnedCode& code, std::string& error, CBuildReport* build,
                       CSignalReport* report)
{
    CTimedCode timed;
    return TimedFromSignal(signal, timed, error, report) && BuildLearnedCode(timed, code, error, build);
}

} // namespace ircode
