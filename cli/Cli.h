// What every command of irlearner shares: the exit codes, the global
// options and the messages on standard error.
#pragma once

#include <string>
#include <vector>

enum : int {
    kExitOk = 0,
    kExitFailure = 1, // any failure: the learner's, a port's, a file's
    kExitUsage = 2,
    kExitCancelled = 130,
};

struct CGlobalOptions {
    std::string strPort;    // --port N|PATH, empty: the profile's ComPort
    std::string strProfile; // --profile FILE
    std::string strTrace;   // --trace FILE|-
    bool bQuiet = false;
    std::vector<std::string> protocolFiles; // --protocols FILE, each added to the shipped set
};

namespace ircode {
class CProtocolSet;
}
// The protocols the command uses: the shipped ones plus --protocols files.
const ircode::CProtocolSet& CommandProtocols();
// Adds the --protocols files; false with "FILE:LINE:COL: ..." on the first refused.
bool LoadCommandProtocols(const CGlobalOptions& global, std::string& error);

using CArgs = std::vector<std::string>;

// "irlearner: <text>" on standard error.
void PrintError(const std::string& text);
// Progress and notes on standard error, unless --quiet.
void PrintNote(const CGlobalOptions& global, const std::string& text);
// "irlearner [--profile FILE] prefs WORDS": the command that changes the
// profile in use, for a message to quote; --profile is kept when given.
std::string PrefsCommand(const std::string& words);
// A usage error: the message and how to get help; returns kExitUsage.
int UsageError(const std::string& command, const std::string& text);
