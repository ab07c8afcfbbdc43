// The protocol file's text format (NAME = IRP, continuation lines start
// with whitespace, '@key value' continuation lines hold a protocol's facts,
// '#' comments) and where the shipped file is.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace ircode {

// One '@key value' line of a definition.
struct CProtocolFact {
    std::string strKey;   // without the '@'
    std::string strValue; // trimmed
    int nLine = 0, nColumn = 0;
};

struct CProtocolLine {
    std::string strName;                        // everything before the first '=', trimmed: "Sharp Old{1}", "B&O"
    std::string strIrp;                         // continuation lines joined by a space
    std::vector<std::pair<int, int>> positions; // per character of strIrp: line and column, 1-based
    std::vector<CProtocolFact> facts;
};

// Whether text is a protocol name the file can hold: letters, digits, spaces
// inside and _ - . + & ( ) { }, starting with a letter or digit.
bool IsProtocolName(const std::string& text);

// Splits the text into definitions; false with "FILE:LINE:COL: ..." on a
// line that is neither NAME = IRP nor a continuation of one.
bool SplitProtocolText(const std::string& text, const std::string& fileName, std::vector<CProtocolLine>& lines,
                       std::string& error);

// The shipped protocol file: $IRLEARNER_PROTOCOLS when set, else the copy
// beside the library (the build tree), else the installed one, found from
// the library's folder (lib/../share/irlearner/); empty when there is none.
std::string ShippedProtocolPath();

} // namespace ircode
