// The learn command's text output: carrier, intro and repeat pairs, the
// timing table in carrier periods and microseconds, and the Pronto hex.
#pragma once

#include <string>

#include "ircode/LearnedCode.h"

std::string FormatTextReport(const ircode::CLearnedCode& code, const std::string& pronto);
