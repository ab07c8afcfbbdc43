// The neutral signal: what every format, protocol and device in irlearner
// hands to every other. A carrier (or none), a duty cycle when known, and
// parts of alternating mark/space durations in microseconds: the intro, sent
// once, the repeat, sent again for as long as the key is held, and the
// ending, sent once when it is released (most codes have none). Named
// signals in order make a remote. Pure data; the learner's own code and the
// conversions to and from it live in SignalCode.h.
#pragma once

#include <string>
#include <vector>

namespace ircode {

struct CIrSignal {
    int nCarrierHz = 0;          // 0: unmodulated
    double dDutyCycle = 0;       // 0 < duty < 1; 0: not known
    std::vector<int> introUs;    // mark, space, mark, ...; mark first, each > 0
    std::vector<int> repeatUs;   // the part repeated while held; empty: none
    std::vector<int> endingUs{}; // sent once after the last repeat; empty: none

    bool HasRepeat() const { return !repeatUs.empty(); }
    bool IsEmpty() const { return introUs.empty() && repeatUs.empty() && endingUs.empty(); }
    bool operator==(const CIrSignal&) const = default;
};

// A signal under its key name, as remotes and files hold it.
struct CNamedSignal {
    std::string strName;
    CIrSignal signal;
    bool operator==(const CNamedSignal&) const = default;
};

// The intro, the repeat part `repeats` times and the ending: what a receiver
// sees for a key held that long and released.
std::vector<int> HeldDurations(const CIrSignal& signal, int repeats);
// The sum of the durations, in microseconds.
long long TotalUs(const std::vector<int>& durations);

} // namespace ircode
