// A learned code as plain data (the header bytes, timing table and index
// sequence of a sub-function) and the unit arithmetic around it. Pure: the
// driver's sub-function objects are copied in and out by their owners.
#pragma once

#include <string>
#include <vector>

#include "ircode/CarrierCode.h"

namespace ircode {

struct CLearnedCode {
    unsigned nCarrierCode = 0;           // carrier period in 0.25 us
    unsigned nIntroPairs = 0;            // header byte: pairs sent once
    unsigned nRepeatPairs = 0;           // header byte: pairs repeated while held
    std::vector<unsigned> timingTable;   // distinct durations in carrier periods
    std::vector<unsigned> indexSequence; // mark index, space index, per pair
};

// One carrier period in microseconds.
double PeriodUs(unsigned carrierCode);
// The carrier frequency in whole Hz, 0 for a code without carrier.
int FrequencyHz(unsigned carrierCode);
// The pair count the index sequence holds.
int PairCount(const CLearnedCode& code);
// Mark, space, mark, ... in carrier periods, as the index sequence lists them;
// an index outside the table reads as 0.
std::vector<unsigned> DurationsPeriods(const CLearnedCode& code);
// The same in whole microseconds.
std::vector<long> DurationsUs(const CLearnedCode& code);
// Periods of the carrier code in whole microseconds (rounded half away from
// zero): the one conversion every expansion of a code goes through.
std::vector<int> PeriodsToUs(const std::vector<unsigned>& periods, unsigned carrierCode);
// How many of the pairs belong to the intro and to the repeat: the header's
// counts, fitted to the pairs the index sequence actually holds.
void SplitPairs(const CLearnedCode& code, int& intro, int& repeat);
// The code's last space is the learner's stand-in, not a measured gap: a
// capture ends at its last mark and the learner gives that mark's length to
// the space after it. A code found to repeat ends with the gap measured
// between its frames; the stand-in stays in a code stored as sent once and in
// one stored as continuous with no repeat found (intro 0, its last space as
// long as its mark).
bool EndsWithStandInSpace(const CLearnedCode& code);
// "38.1 kHz (code 105)" or "none (code 43)".
std::string DescribeCarrier(unsigned carrierCode);

// A code in learner units: the carrier code and the durations in its periods.
struct CTimedCode {
    unsigned nCarrierCode = 0;
    std::vector<unsigned> intro;
    std::vector<unsigned> repeat;
};

// The learned code's intro and repeat durations in learner units.
CTimedCode TimedFromLearned(const CLearnedCode& code);

} // namespace ircode
