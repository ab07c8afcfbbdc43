// Pronto hex codes in the two formats that carry raw timings: learned
// (0000, modulated) and unmodulated (0100). Parsing, writing, and the
// conversion to and from the learner's carrier code and periods. Pure text
// and arithmetic: no device, no files.
#pragma once

#include <string>
#include <vector>

#include "ircode/LearnedCode.h"
#include "ircode/Signal.h"

namespace ircode {

// One Pronto time unit per frequency-word count, in microseconds.
constexpr double kProntoUnitUs = 0.241246;

struct CProntoCode {
    bool bModulated = true; // 0000; false: 0100
    unsigned nFrequencyWord = 0;
    std::vector<unsigned> intro;  // once sequence: mark, space, ... in Pronto periods
    std::vector<unsigned> repeat; // repeat sequence
};

// Words of four hex digits separated by blanks (line ends included). On
// failure the error names the word that is wrong, counted from 1.
bool ParsePronto(const std::string& text, CProntoCode& code, std::string& error);
// The words, upper case, separated by single spaces.
std::string FormatPronto(const CProntoCode& code);

// Pronto -> learner units. A modulated code keeps its period counts and
// takes the carrier code nearest its frequency; an unmodulated one is
// rescaled to periods of the code-43 unit. Fails for a carrier the learner
// cannot send or a duration it cannot state.
bool ProntoToTimed(const CProntoCode& pronto, CTimedCode& timed, std::string& error);
// A Pronto code as a signal, for a reader of signals one by one: a learned
// or unmodulated code as the learner would send it (its carrier code and
// periods); else a protocol form (5000 RC5, 5001 RC5x, 6000 RC6) built with
// the protocol's timing, as the Pronto row reads it. The error is the code's
// own when it is no form either.
bool ReadProntoSignal(const std::string& text, CIrSignal& signal, std::string& error);
// Learner units -> Pronto: 0000 with the frequency word of the carrier code,
// or 0100 for carrier code 43.
CProntoCode TimedToPronto(const CTimedCode& timed);

} // namespace ircode
