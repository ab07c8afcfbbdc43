// The maintainer's clean-up of a tree of .ir files: raw entries that a
// protocol decodes exactly (the whole signal, and its parsed entry decodes
// back the same), which are smaller and clearer as parsed entries, the file
// rewritten with them and everything else kept byte for byte, and files
// that hold the same codes as another.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ircode/protocols/Protocols.h"

struct CCleanedEntry {
    std::string strKey;
    std::string strParsed; // "NEC 04 00 00 00 08 00 00 00"
};

struct CCleanResult {
    std::vector<CCleanedEntry> entries; // raw entries that become parsed ones
    std::string strText;                // the file with them; empty when none
    std::uint64_t nCodeset = 0;         // the file's codes, for finding duplicates
    bool bHasCodes = false;
};

// False with "line N: ..." when the text is no .ir file.
bool CleanIrText(std::string_view text, const ircode::CProtocolSet& protocols, CCleanResult& result,
                 std::string& error);
