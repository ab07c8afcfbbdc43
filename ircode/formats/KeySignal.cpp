#include "ircode/formats/KeySignal.h"

#include <algorithm>

#include "ircode/SignalCode.h"

namespace {

constexpr int kLeastGapUs = 40000;

} // namespace

bool SignalOfKey(const CRemoteKey& key, CIrSignal& signal, std::string& error)
{
    if (!key.Signal().IsEmpty()) {
        signal = key.Signal();
        return true;
    }
    if (key.parsed) {
        error = "its " + key.parsed->strProtocol + " entry cannot be turned into a signal here";
        return false;
    }
    error = "it holds no signal";
    return false;
}

bool LearnedOfKey(const CRemoteKey& key, CLearnedCode& code, std::string& error, CBuildReport* build)
{
    if (key.learned) {
        code = *key.learned;
        return true;
    }
    if (key.timed) return BuildLearnedCode(*key.timed, code, error, build);
    CIrSignal signal;
    return SignalOfKey(key, signal, error) && LearnedFromSignal(signal, code, error, build);
}

int DefaultGapUs(const CIrSignal& signal)
{
    int longest = 0;
    for (const std::vector<int>* part : {&signal.introUs, &signal.repeatUs})
        for (size_t i = 1; i < part->size(); i += 2) longest = std::max(longest, (*part)[i]);
    return std::max(longest, kLeastGapUs);
}

bool SignalWithGap(const CRemoteKey& key, CIrSignal& signal, CFormatNotes& notes, std::string& error)
{
    if (!SignalOfKey(key, signal, error)) return false;
    std::vector<int>& last = signal.HasRepeat() ? signal.repeatUs : signal.introUs;
    const bool unmeasured = key.learned && key.learned->nRepeatPairs == 0 && !last.empty() && !EndsWithMark(last);
    if (!unmeasured && !EndsWithMark(last)) return true;
    if (unmeasured) last.pop_back();
    const int gap = DefaultGapUs(signal);
    last.push_back(gap);
    notes.Add(key.Name(),
              "a final gap of " + std::to_string(gap) + " us was added (the capture ended at its last mark)");
    return true;
}
