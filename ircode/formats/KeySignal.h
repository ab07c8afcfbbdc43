// The signal a writer puts out for a key, and the rule for a final gap:
// formats that repeat a code or mark its end need a real gap, which a capture
// that ends at its last mark never measured.
#pragma once

#include <string>

#include "ircode/CodeBuilder.h"
#include "ircode/Remote.h"
#include "ircode/formats/Format.h"

// The key's signal: as read, or built from its parsed entry.
bool SignalOfKey(const CRemoteKey& key, CIrSignal& signal, std::string& error);
// The code the learner sends for the key: its own code, a Pronto code's
// periods, or the signal converted.
bool LearnedOfKey(const CRemoteKey& key, CLearnedCode& code, std::string& error, CBuildReport* build = nullptr);
// The stated default: the longest space of the code, and at least 40 ms.
int DefaultGapUs(const CIrSignal& signal);
// The key's signal ending in a real gap. A learned code that was not found
// to repeat ends with an unmeasured space as long as its last mark, and a
// capture may end at a mark: either gets the default gap, and the notes say
// so.
bool SignalWithGap(const CRemoteKey& key, CIrSignal& signal, CFormatNotes& notes, std::string& error);
// Whether the signal's intro ends with a mark (an odd count of durations).
inline bool EndsWithMark(const std::vector<int>& part) { return part.size() % 2 != 0; }
