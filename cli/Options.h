// Argument parsing over the rows of cli/Command.h: the global options before
// the command, a command's own options, and the checks of numbers and
// seconds that several commands share.
#pragma once

#include <map>
#include <span>
#include <string>
#include <vector>

#include "cli/Command.h"

class COptions {
public:
    std::map<std::string, std::string> values; // options given by long name, "" for flags
    std::vector<std::string> positional;
    bool bHelp = false;

    bool Has(const std::string& name) const { return values.count(name) != 0; }
    std::string Get(const std::string& name, const std::string& fallback = "") const
    {
        auto it = values.find(name);
        return it == values.end() ? fallback : it->second;
    }
};

// --name, --name VALUE, --name=VALUE, -x, -x VALUE, -h/--help; "--" ends the
// options and "-" alone is a positional argument. Unknown options are errors.
bool ParseOptions(const CArgs& args, std::span<const COptionSpec> rows, COptions& options, std::string& error);

struct CCommandLine {
    CGlobalOptions global;
    std::string strCommand;
    CArgs args; // after the command
    bool bHelp = false;
    bool bVersion = false;
};

// The global options up to the command; false (with the error) on misuse.
bool ParseCommandLine(int argc, char** argv, CCommandLine& line, std::string& error);

// A command's options, and the global ones where they come after the command
// name; the global ones go into line.
bool ParseCommandOptions(const CCommand& command, CCommandLine& line, COptions& options, std::string& error);

// Whole numbers and seconds from option text; false when the text is not one.
bool ParseWhole(const std::string& text, long low, long high, long& value);
bool ParseSeconds(const std::string& text, double& seconds);
