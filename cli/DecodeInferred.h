// What decode, learn and show add for a signal no protocol explains: its
// inferred structure, as text or as the JSON member "inferred".
#pragma once

#include <string>

#include "ircode/Signal.h"

// "; inferred: ..." for text, ", \"inferred\": {...}" for JSON.
void AppendInferred(std::string& text, const ircode::CIrSignal& signal, bool json);
// Indented lines a section, for show and analyze.
std::string InferredLines(const ircode::CIrSignal& signal, const std::string& indent);
