// The picture of a learned code: marks and spaces on a time axis in
// milliseconds, the intro and the repeat frame shaded apart, the carrier and
// the counts in the title. A standalone SVG document.
#pragma once

#include <string>

#include "ircode/LearnedCode.h"

std::string RenderSvgPlot(const ircode::CLearnedCode& code);
// Text made safe for XML character data and attribute values.
std::string XmlEscape(const std::string& text);
