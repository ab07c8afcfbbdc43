// A remote: a name and its keys in order. Each key is a named neutral signal
// plus what the lossless formats keep of it: the learner's own code when the
// learner made it, a protocol entry as a file states it, when it was learned,
// the frame byte, and the comments and fields a file being rewritten keeps.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ircode/LearnedCode.h"
#include "ircode/Signal.h"

namespace ircode {

// A protocol entry as a file writes it (the .ir file's `type: parsed`): the
// protocol name and the address and command text exactly as read, so that a
// value wider than the protocol's fields survives a rewrite.
struct CParsedEntry {
    std::string strProtocol; // "NEC", "RC5", ...
    std::string strAddress;  // "07 00 00 00"
    std::string strCommand;
    bool operator==(const CParsedEntry&) const = default;
};

struct CRemoteKey {
    CNamedSignal named;                  // empty signal: only the parsed entry is known
    std::optional<CLearnedCode> learned; // the learner's code, as it learned it
    std::optional<CTimedCode> timed;     // a code stated in carrier periods (Pronto)
    std::optional<CParsedEntry> parsed;
    int nFrameByte = 0;
    int nLearnStatus = 0; // learn's status and message, 0: not learned
    std::string strLearnMessage;
    std::string strLearnedAt;                                     // ISO-8601, empty: not known
    std::string strDecode;                                        // the decode as last shown ("NEC1 D=7 F=2")
    std::vector<std::string> comments;                            // comment lines the file had before the key
    std::vector<std::pair<std::string, std::string>> extraFields; // fields no reader knows
    std::string strRawText; // the entry's lines as read, when a format rewrites them byte-exact

    const std::string& Name() const { return named.strName; }
    const CIrSignal& Signal() const { return named.signal; }
};

struct CRemote {
    std::string strName;
    std::vector<CRemoteKey> keys;
    std::vector<std::string> trailer; // comment lines after the last key

    // The key's position, -1 when there is none of that name.
    int IndexOf(const std::string& name) const;
    std::vector<std::string> KeyNames() const;
};

// The names a single code takes in a remote format unless told otherwise.
inline constexpr const char* kDefaultRemoteName = "irlearner";
inline constexpr const char* kDefaultKeyName = "code";

} // namespace ircode
