// The format table's row: how a file format is recognised, read and written
// over remotes of named neutral signals. Every format is one row of the table
// in FormatTable.cpp; readers take hostile input within the limits below and
// name the line and field of what they refuse.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ircode/Remote.h"

namespace ircode {

// Limits every reader holds to: larger input is refused, never cut.
inline constexpr std::size_t kMaxFormatBytes = 64u << 20; // one file
inline constexpr std::size_t kMaxKeys = 100000;           // keys in one remote
inline constexpr std::size_t kMaxDurations = 16384;       // durations in one signal
inline constexpr std::size_t kMaxNameBytes = 256;         // a remote or key name
inline constexpr int kMaxDurationUs = 10000000;           // one duration: 10 s
inline constexpr int kMaxCarrierHz = 1000000;

// What a writer could not carry, key by key, for the conversion report.
struct CFormatNotes {
    std::vector<std::string> lines;
    void Add(const std::string& key, const std::string& text) { lines.push_back(key + ": " + text); }
};

class CProtocolSet;

struct CWriteOptions {
    bool bRawOnly = false;                    // lirc: raw_codes even where a parametric remote fits
    bool bParsed = false;                     // flipper: decodable raw entries become parsed ones
    const CProtocolSet* pProtocols = nullptr; // null: the shipped protocols
};

struct CFormatRow {
    const char* pszName;       // as --to and --from name it
    const char* pszExtensions; // hints, blank separated: ".ir .IR"
    const char* pszSummary;
    const char* pszLosses; // what of a code the format cannot hold
    // How sure the content is of this format: 0 not at all, 1 it may be, 2
    // its own mark. `why` says what was seen.
    int (*pfnSniff)(std::string_view text, std::string& why);
    bool (*pfnRead)(std::string_view text, CRemote& remote, std::string& error);
    // Null for a format that is only read.
    bool (*pfnWrite)(const CRemote& remote, const CWriteOptions& options, std::string& text, CFormatNotes& notes,
                     std::string& error);
};

std::span<const CFormatRow* const> FormatTable();
const CFormatRow* FindFormat(std::string_view name);
// The row whose extension the path has, null when none does.
const CFormatRow* FormatOfPath(std::string_view path);

struct CReadChoice {
    const CFormatRow* pFormat = nullptr;
    std::string strWhy;                // why this row was taken
    std::vector<std::string> refusals; // "json: line 3: ..." for rows that looked right and refused
};

// Reads text with the row its content picks (the path's extension breaks
// ties only). False, with every refusal in the error, when none reads it.
bool ReadAnyFormat(std::string_view text, std::string_view pathHint, CRemote& remote, CReadChoice& choice,
                   std::string& error);
// Reads with one named row.
bool ReadFormat(const CFormatRow& row, std::string_view text, CRemote& remote, std::string& error);

} // namespace ircode
