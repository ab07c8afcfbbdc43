// The keys the simulated user presses: a neutral signal under its name, held
// for a number of copies of its repeat part (what the receiver sees is
// HeldDurations of the two). The built-in set and signal text.
#pragma once

#include <string>
#include <vector>

#include "ircode/Signal.h"

struct CHeldKey : ircode::CNamedSignal {
    int nRepeats = 0; // copies of the repeat part sent after the intro

    // Mark, space, mark, ... as received while the key is held; may end with a mark.
    std::vector<int> HeldUs() const { return ircode::HeldDurations(signal, nRepeats); }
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
bool Find(const std::string& name, CHeldKey& key);

// A frame (the intro) and its repeat part, held for `repeats` (`copies` - 1)
// repeats.
CHeldKey NecHeld(unsigned address, unsigned command, int repeats);
CHeldKey Rc5Held(unsigned address, unsigned command, int copies);
CHeldKey Sony12Held(unsigned address, unsigned command, int copies);

// Adds uniform jitter of up to +-percent to every duration received (seeded,
// so the result is the same every time). Each copy jitters differently, so
// the result is one intro without a repeat part.
CHeldKey WithJitter(const CHeldKey& key, double percent, unsigned seed);

// A signal from text in the durations format: "carrier=<Hz> duty=<0..1>" on
// one line (optional: 38000 Hz and 0.33), then microseconds, bare or signed,
// all of them the intro; false on malformed text.
bool Parse(const std::string& text, CHeldKey& out, std::string& error);

} // namespace Signals
