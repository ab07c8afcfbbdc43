// Between the neutral signal and the learner's code: carrier Hz and
// microseconds on one side, carrier code, periods, timing table and index
// sequence on the other. The only place that does this arithmetic; every
// format, the command, the simulator and the plugin go through it.
#pragma once

#include <string>

#include "ircode/CodeBuilder.h"
#include "ircode/LearnedCode.h"
#include "ircode/Signal.h"

namespace ircode {

// The longest duration a timing table holds, in periods.
constexpr unsigned kLongestPeriods = 0xFFFF;

// The code's durations in microseconds (rounded to whole ones), its carrier
// in Hz (0 for code 43), the duty not known.
CIrSignal SignalFromLearned(const CLearnedCode& code);
CIrSignal SignalFromTimed(const CTimedCode& timed);

struct CSignalReport {
    bool bGapAdded = false; // the signal ended with a mark: a space as long was added
};

// The carrier code nearest a frequency; false (with the reason) outside the
// learner's range. 0 Hz gives code 43.
bool CarrierCodeOf(int carrierHz, unsigned& carrierCode, std::string& error);
// Microseconds to periods of the carrier code (at least 1). A signal whose
// intro ends with a mark and has no repeat gets a final space as long as that
// mark, as the learner stores a capture; any other odd part is refused.
bool TimedFromSignal(const CIrSignal& signal, CTimedCode& timed, std::string& error, CSignalReport* report = nullptr);
// Both steps and the table building: the code the learner would send.
bool LearnedFromSignal(const CIrSignal& signal, CLearnedCode& code, std::string& error, CBuildReport* build = nullptr,
                       CSignalReport* report = nullptr);

} // namespace ircode
