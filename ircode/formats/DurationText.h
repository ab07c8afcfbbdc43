// The one reader of durations as text: microseconds separated by blanks (or
// commas), bare or signed (+mark -space, what `show` prints), signs
// alternating from a mark where given. decode, the durations format and the
// simulator's signal files all read through it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ircode {

bool ReadDurationText(std::string_view text, std::vector<int>& durations, std::string& error);

} // namespace ircode
