// The rows of the format table, each defined in its format's own file.
#pragma once

#include "ircode/formats/Format.h"

extern const CFormatRow kJsonRow;
extern const CFormatRow kProntoRow;
