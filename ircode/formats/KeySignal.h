// The signal a writer puts out for a key, its decode, and the rule for a
// final gap: formats that repeat a code or mark its end need a real gap,
// which a capture that ends at its last mark never measured.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ircode/CodeBuilder.h"
#include "ircode/Remote.h"
#include "ircode/formats/Format.h"
#include "ircode/protocols/Protocols.h"

namespace ircode {

// The set the options name, else the shipped one.
const CProtocolSet& ProtocolsOf(const CWriteOptions& options);
// The key's signal: as read, or built from its parsed entry with the
// protocol's own timing (the frame, then the repeat part).
bool SignalOfKey(const CRemoteKey& key, const CProtocolSet& protocols, CIrSignal& signal, std::string& error);
// The code the learner sends for the key: its own code, a Pronto code's
// periods, or the signal converted.
bool LearnedOfKey(const CRemoteKey& key, const CProtocolSet& protocols, CLearnedCode& code, std::string& error,
                  CBuildReport* build = nullptr);
// The best protocol that fits the key's signal, if any.
std::optional<CProtocolMatch> DecodeKey(const CRemoteKey& key, const CProtocolSet& protocols);
// "NEC1 D=7 F=2".
std::string DescribeMatch(const CProtocolMatch& match);
// The stated default: the longest space of the code, and at least 40 ms.
int DefaultGapUs(const CIrSignal& signal);
// The key's signal ending in a real gap. A learned code that was not found
// to repeat ends with an unmeasured space as long as its last mark, and a
// capture may end at a mark: either gets the protocol's gap where the code
// decodes, else the default, and the notes say so.
// With markEnd false, a signal that ends at a mark is left so (the format
// adds its own gap); only the unmeasured space is replaced.
bool SignalWithGap(const CRemoteKey& key, const CProtocolSet& protocols, CIrSignal& signal, CFormatNotes& notes,
                   std::string& error, bool markEnd = true);
// The real gap for a signal whose capture ended at its last mark (the signal
// ends there, or with the stand-in space after it): the decoded protocol's,
// else the default of its measured spaces; whose names it ("NEC1's").
int FinalGapUs(const CIrSignal& signal, const CProtocolSet& protocols, std::string& whose);
// The learned code in periods with its stand-in final space replaced by that
// gap, and the note that says so; the code as it is (and false) when its
// final gap was measured.
bool TimedWithGap(const CLearnedCode& code, const CProtocolSet& protocols, CTimedCode& timed, std::string& note);
// Whether a part ends with a mark (an odd count of durations).
inline bool EndsWithMark(const std::vector<int>& part) { return part.size() % 2 != 0; }

// A .ir file's address or command: four hex bytes, least significant first.
std::string FlipperBytes(std::uint32_t value);
bool ReadFlipperBytes(const std::string& text, std::uint32_t& value);

// The durations a plain list format writes: the intro and one repeat frame
// (the notes say the split is lost), without the unmeasured final space of a
// learned code that does not repeat, and without any final space where the
// format ends at the last mark.
bool ListDurations(const CRemoteKey& key, const CProtocolSet& protocols, bool endAtMark, CIrSignal& signal,
                   std::vector<int>& durations, CFormatNotes& notes, std::string& error);
// Durations of a list format that may end at a space: the intro alone.
bool SignalFromList(std::vector<int> durations, int carrierHz, CIrSignal& signal, std::string& error);

// A key name a line format can hold: not empty, no control character, no
// blank at either end (readers trim them). The error names the key.
bool NameFits(const std::string& name, std::string& error);
// A comment line a file keeps: '#' first (or blank), no line end inside.
bool CommentFits(const std::string& line);
// Whether a line format writes "# NAME" before each code: a single code
// under the default name needs none.
bool NeedsNameLine(const CRemote& remote);

} // namespace ircode
