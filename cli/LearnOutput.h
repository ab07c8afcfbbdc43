// The forms a learned code is printed in (text, json, pronto) and its plot.
#pragma once

#include <string>

#include "ircode/LearnedCode.h"

enum class ELearnFormat { Text, Json, Pronto };

bool ParseLearnFormat(const std::string& name, ELearnFormat& format);
// The code's Pronto hex (0000, or 0100 for a code without carrier).
std::string ProntoOf(const ircode::CLearnedCode& code);
// The code as the learner stores it. With gapNote, a code the learner just
// made whose last space is its stand-in gets a real gap in the Pronto hex,
// whose pairs repeat, and gapNote says so; every other field stays as stored.
std::string FormatLearned(ELearnFormat format, int status, const std::string& message, const ircode::CLearnedCode& code,
                          std::string* gapNote = nullptr);
