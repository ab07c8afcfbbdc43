// The protocol file's text format (NAME = IRP, one a line, continuation
// lines start with whitespace, '#' comments) and where the shipped file is.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct CProtocolLine {
    std::string strName;
    std::string strIrp;                         // continuation lines joined by a space
    std::vector<std::pair<int, int>> positions; // per character of strIrp: line and column, 1-based
};

// Splits the text into definitions; false with "FILE:LINE:COL: ..." on a
// line that is not NAME = IRP.
bool SplitProtocolText(const std::string& text, const std::string& fileName, std::vector<CProtocolLine>& lines,
                       std::string& error);

// The shipped protocol file: $IRLEARNER_PROTOCOLS when set, else the copy
// beside the library (the build tree), else the installed one, found from
// the library's folder (lib/../share/irlearner/); empty when there is none.
std::string ShippedProtocolPath();
