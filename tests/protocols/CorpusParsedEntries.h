// The shared corpus's parsed .ir entries (parsed-signals.tsv): id, protocol,
// and address and command as the file writes them, read as little-endian
// numbers. Empty when the corpus is not beside the tree.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/capture/CorpusCaptures.h"

struct CCorpusParsedEntry {
    std::string strId, strProtocol;
    std::uint32_t nAddress = 0, nCommand = 0;
};

// "EE 87 00 00" read as a little-endian number: 0x87EE.
inline std::uint32_t LittleEndian(const std::string& bytes)
{
    std::stringstream in(bytes);
    std::uint32_t value = 0;
    int shift = 0;
    for (std::string byte; in >> byte && shift < 32; shift += 8)
        value |= static_cast<std::uint32_t>(std::stoul(byte, nullptr, 16)) << shift;
    return value;
}

inline std::vector<CCorpusParsedEntry> LoadParsedEntries(const std::string& corpusDir)
{
    std::vector<CCorpusParsedEntry> entries;
    for (const std::vector<std::string>& fields : CorpusRows(corpusDir, "parsed-signals.tsv")) {
        if (fields.size() >= 5)
            entries.push_back({fields[0], fields[2], LittleEndian(fields[3]), LittleEndian(fields[4])});
    }
    return entries;
}
