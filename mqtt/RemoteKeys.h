// The remotes the bridge offers as buttons: every key of every file in a
// folder (any format irlearner reads), each with a topic-safe name, its decode
// for matching what the learner receives, and what changed since the last look.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ircode/Remote.h"
#include "ircode/protocols/Protocols.h"

struct CStoredKey {
    std::string strRemote; // the file's name without its extension
    std::string strKey;
    std::string strSlug; // remote_key, of letters, digits and _ only: the topics and ids
    ircode::CRemoteKey key;
    ircode::CIrSignal signal; // as read, or rendered from its parsed entry
    std::optional<ircode::CProtocolMatch> decode;
};

// Every key of the folder's files, in name order; a file that does not read
// is skipped and named in problems. A missing folder holds no keys.
std::vector<CStoredKey> LoadRemotes(const std::string& folder, const ircode::CProtocolSet& protocols,
                                    std::vector<std::string>& problems);
// Names, sizes and times of the folder's files: changes when a file does.
std::string FolderSignature(const std::string& folder);
// Letters, digits and _ (others become _), lower case.
std::string TopicSafe(const std::string& text);
// The stored key a received signal is, by decode (the toggle aside) or, for
// a signal no protocol names, by its durations; null when none.
const CStoredKey* MatchStoredKey(const std::vector<CStoredKey>& keys,
                                 const std::vector<ircode::CProtocolMatch>& decoded, const ircode::CIrSignal& capture);
