// decode --diff: two captures of one remote compared section by section,
// byte by byte and bit by bit, as their inferred structure reads them, so
// that the bits a setting moves (an air conditioner's temperature) show.
#pragma once

#include <string>

#include "cli/Cli.h"

// The first code of each file, or FILE:KEY's; text or one JSON object.
int RunDecodeDiff(const CGlobalOptions& global, const std::string& a, const std::string& b, bool json);
