// irlearner's own JSON: learn's object for one code, and the remote file
// that lists such objects under key names. The native remote format: it
// keeps everything a key holds.
#pragma once

#include <string>

#include "ircode/LearnedCode.h"

namespace ircode {

// status, message, carrier_code, frequency_hz, intro_pairs, repeat_pairs,
// timing_table, index_sequence, durations_us, pronto.
std::string FormatLearnJson(int status, const std::string& message, const CLearnedCode& code,
                            const std::string& pronto);
std::string FormatFailureJson(int status, const std::string& message);
// A JSON string literal, quotes included.
std::string JsonString(const std::string& text);

} // namespace ircode
