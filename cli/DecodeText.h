// How decode shows what one signal is: its fits, best first (at most a
// few, then how many more), or what is known of a signal no protocol names.
// The monitor shows each key press through the same function.
#pragma once

#include <string>
#include <vector>

#include "ircode/Signal.h"
#include "ircode/protocols/Protocols.h"

// The fits a signal lists, best first; the rest are counted. Thousands of
// user protocols can fit one signal, and their text would swamp the output.
constexpr size_t kMaxFitsListed = 8;

// The text after "line N: ", or with json the value of "decoded" (and any
// keys that follow it in the same object).
void AppendDecodeText(std::string& text, const ircode::CIrSignal& signal, const std::vector<ircode::CProtocolFit>& fits,
                      bool json);
