// The command's own answers for the page: irlearner runs itself (the same
// binary, never a shell) with a fixed command and the page's text on
// standard input, so decode, encode and scan answer exactly as they do in
// a terminal.
#pragma once

#include <string>
#include <vector>

struct CSelfRun {
    int nExit = -1; // -1: it could not run, or ran over its time
    std::string strOut, strErr;
};

// The binary to run and the arguments that go before each command's (the
// run's --profile and --protocols), set once at the start.
void SetSelfCommand(const std::string& path, const std::vector<std::string>& leading);
// irlearner LEADING... ARGS, with input on standard input; each argument is
// one argv entry.
CSelfRun RunSelf(const std::vector<std::string>& args, const std::string& input, int timeoutMs = 20000);
// The first "irlearner: " line of standard error, without the prefix: the
// message the command printed.
std::string FirstError(const CSelfRun& run);
