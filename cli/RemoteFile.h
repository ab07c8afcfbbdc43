// Remote files for the commands: reading any known format by content, the
// format a remote is saved in (its name's extension, else the format it was
// read as), and the read-modify-write under an exclusive lock with an atomic
// replace, so that two writers lose neither's key and a crash leaves the old
// file or the new one.
#pragma once

#include <functional>
#include <string>

#include "cli/Cli.h"
#include "ircode/Remote.h"
#include "ircode/formats/Format.h"

struct CLoadedRemote {
    ircode::CRemote remote;
    const ircode::CFormatRow* pFormat = nullptr;
    std::string strWhy; // why that format was taken
};

// Reads path ("-": standard input) in the format forced (null: sniffed).
bool LoadRemote(const std::string& path, const ircode::CFormatRow* forced, CLoadedRemote& loaded, std::string& error);
// LoadRemote for a command: prints the error, or notes the format taken.
bool LoadRemoteNoted(const CGlobalOptions& global, const std::string& path, CLoadedRemote& loaded);
// The format a remote at path is saved in: .json, .ir, .lircd.conf/.conf.
const ircode::CFormatRow* RemoteSaveFormat(const std::string& path, std::string& error);
// "a, b, c".
std::string KeyList(const ircode::CRemote& remote);
// The key learned now, under its name, with the time it was learned.
std::string NowIso8601();

// Locks path (creating it empty when missing), reads the remote it holds
// (none when empty), lets change alter it, and replaces the file with the
// result. False (with the reason) when any step fails; the file is then as
// it was. The notes collect what the format could not carry.
bool UpdateRemoteFile(const std::string& path, const std::function<bool(ircode::CRemote&, std::string&)>& change,
                      ircode::CFormatNotes& notes, std::string& error);

// A key from a code the learner made now: its code, signal, decode and time.
ircode::CRemoteKey KeyFromLearned(const std::string& name, int status, const std::string& message,
                                  const ircode::CLearnedCode& code);
// Adds the key to the remote at path, or with replace puts it where the key
// of its name is; refused (false) when that name is there and not replace.
bool SaveKey(const std::string& path, const ircode::CRemoteKey& key, bool replace, ircode::CFormatNotes& notes,
             std::string& error);
// Before the learner is armed: false (with the reason) when the remote at
// path cannot take the key (its format, a name the format cannot hold, or
// the name there without replace).
// unreadable, when given, tells a file there that no format reads (a
// failure, not a usage error).
bool CanSaveKey(const std::string& path, const std::string& name, bool replace, std::string& error,
                bool* unreadable = nullptr);
