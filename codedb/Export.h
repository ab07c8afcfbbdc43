// A file of the database as a remote again: each signal rebuilt from its
// protocol and parameters with the protocol's timing, or from the durations
// kept where no protocol explains it, for export, --test and --save.
#pragma once

#include <string>

#include "codedb/CodeDatabase.h"
#include "ircode/Remote.h"
#include "ircode/protocols/Protocols.h"

// The key of one stored signal; false with the reason when it cannot be built.
bool KeyOfSignal(const CSignalRecord& signal, const ircode::CProtocolSet& protocols, ircode::CRemoteKey& key,
                 std::string& error);
// The whole file as a remote named after its model.
bool RemoteOfFile(CCodeDatabase& db, const ircode::CProtocolSet& protocols, long long fileId, ircode::CRemote& remote,
                  std::string& error);
