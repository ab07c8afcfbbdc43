// The command's own answers for the page: irlearner runs itself (the same
// binary, never a shell) with a fixed command and the page's text on
// standard input, so decode, encode and scan answer exactly as they do in
// a terminal.
#pragma once

#include <string>
#include <vector>

#include "cli/Cli.h"

struct CSelfRun {
    int nExit = -1; // -1: it could not run, or ran over its time
    std::string strOut, strErr;
};

// Sets the binary to run: /proc/self/exe as it was at the start.
void SetSelfPath(const std::string& path);
// irlearner [--profile F] [--protocols F]... --quiet ARGS, with input on
// standard input; each argument is one argv entry.
CSelfRun RunSelf(const std::vector<std::string>& args, const CGlobalOptions& global, const std::string& input,
                 int timeoutMs = 20000);
// The first "irlearner: " line of standard error, without the prefix: the
// message the command printed.
std::string FirstError(const CSelfRun& run);
