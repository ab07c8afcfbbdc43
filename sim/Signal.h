// A remote-control signal as the device model receives it: a carrier, a duty
// cycle and alternating mark/space durations in microseconds (mark first).
// A held key is one such sequence: an intro and copies of the repeat frame.
#pragma once

#include <string>
#include <vector>

struct CSimSignal {
    std::string strName;
    int nCarrierHz = 38000; // 0: unmodulated
    double dDutyCycle = 0.33;
    std::vector<int> durationsUs; // mark, space, mark, ...; may end with a mark
};

namespace Signals {

// The built-in set of held keys, from public protocol timings:
//   "nec"        NEC, address 0x00 command 0x45: 34-pair frame, then repeat codes
//   "nec-single" one NEC frame, no repeats
//   "rc5"        RC5 (36 kHz, bi-phase), the frame sent three times
//   "sony12"     Sony SIRC 12-bit (40 kHz), the frame sent three times
//   "unmodulated" an NEC-like frame without carrier
//   "long"       a frame of more than 200 pairs
//   "many-durations" a frame with 16 distinct, well separated durations
std::vector<std::string> Names();
// The named signal; false when there is none.
bool Find(const std::string& name, CSimSignal& signal);

CSimSignal NecHeld(unsigned address, unsigned command, int repeats);
CSimSignal Rc5Held(unsigned address, unsigned command, int copies);
CSimSignal Sony12Held(unsigned address, unsigned command, int copies);

// Adds uniform jitter of up to +-percent to every duration (seeded, so the
// result is the same every time).
CSimSignal WithJitter(const CSimSignal& signal, double percent, unsigned seed);

// A signal from text: "carrier=<Hz> duty=<0..1>" on one line (optional) and
// durations in microseconds separated by blanks; false on malformed text.
bool Parse(const std::string& text, CSimSignal& signal, std::string& error);

} // namespace Signals
