// The forms a learned code is printed in (text, json, pronto) and its plot.
#pragma once

#include <string>

#include "ircode/LearnedCode.h"

enum class ELearnFormat { Text, Json, Pronto };

bool ParseLearnFormat(const std::string& name, ELearnFormat& format);
// The code's Pronto hex (0000, or 0100 for a code without carrier).
std::string ProntoOf(const CLearnedCode& code);
std::string FormatLearned(ELearnFormat format, int status, const std::string& message, const CLearnedCode& code);
