// Argument parsing: the global options before the command, each command's
// own options, and the --help text of every command.
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "cli/Cli.h"

struct COptionSpec {
    const char* pszName;  // without the dashes
    bool bTakesValue;
};

struct COptions {
    std::map<std::string, std::string> values; // options given, "" for flags
    std::vector<std::string> positional;
    bool bHelp = false;

    bool Has(const std::string& name) const { return values.count(name) != 0; }
    std::string Get(const std::string& name, const std::string& fallback = "") const
    {
        auto it = values.find(name);
        return it == values.end() ? fallback : it->second;
    }
};

// --name, --name VALUE, --name=VALUE, -h/--help; "--" ends the options and
// "-" alone is a positional argument. Unknown options are errors.
bool ParseOptions(const CArgs& args, std::initializer_list<COptionSpec> specs, COptions& options,
                  std::string& error);

// A command's options: prints its --help (exitCode 0) or a usage error
// (exitCode 2) and returns false, or returns true for the command to go on.
// More than maxPositional positional arguments are a usage error.
bool ReadCommandOptions(const char* command, const CArgs& args, std::initializer_list<COptionSpec> specs,
                        size_t maxPositional, COptions& options, int& exitCode);

struct CCommandLine {
    CGlobalOptions global;
    std::string strCommand;
    CArgs args;        // after the command
    bool bHelp = false;
    bool bVersion = false;
};

// The global options up to the command; false (with the error) on misuse.
bool ParseCommandLine(int argc, char** argv, CCommandLine& line, std::string& error);

// The help of one command, or the overview for an empty or unknown name.
std::string CommandHelp(const std::string& command);
bool IsCommand(const std::string& command);

// Whole numbers and seconds from option text; false when the text is not one.
bool ParseWhole(const std::string& text, long low, long high, long& value);
bool ParseSeconds(const std::string& text, double& seconds);
