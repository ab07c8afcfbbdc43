// The rows that describe irlearner's commands and options: what the parser,
// the dispatcher and the help read, and what a manual page or a shell
// completion can be generated from. The table itself is in CommandTable.cpp.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "cli/Cli.h"

// What an option's value (or a positional argument) is, so that a completion
// knows what to offer and a manual page what to call it.
enum class EArgKind {
    None,              // a flag: the option takes no value
    Port,              // a COM number or a serial device path
    File,              // a path to read or write
    Protocol,          // a protocol name
    Format,            // a file-format name
    Number,            // a whole number
    Seconds,           // a number of seconds, fractions allowed
    Choice,            // one of the words in pszChoices
    Signal,            // a built-in signal of the simulator, or a file of durations
    ProtocolThenWords, // a protocol name, then its parameters
    Word,              // anything else (a key=value)
};

struct COptionSpec {
    const char* pszName; // the long name, without the dashes
    char chShort;        // the one-letter form, 0 for none
    EArgKind eArg;
    const char* pszValueName;         // the value as the help names it ("FILE"), nullptr for a flag
    const char* pszHelp;              // one or more lines, shown beside the option
    const char* pszChoices = nullptr; // Choice: the words, separated by spaces

    bool TakesValue() const { return eArg != EArgKind::None; }
};

class COptions;
using CRunCommand = int (*)(const CGlobalOptions& global, const COptions& options);

struct CCommand {
    const char* pszName;
    const char* pszSummary;     // one line for the overview
    const char* pszUsage;       // what follows "usage: irlearner " (lines after the first indented)
    const char* pszDescription; // paragraphs before the options
    std::span<const COptionSpec> options;
    EArgKind ePositional;       // what the positional arguments are
    std::size_t nMaxPositional; // SIZE_MAX: any number
    const char* pszNotes;       // text after the options (may be empty)
    const char* pszExample;     // lines after "example:" (may be empty)
    CRunCommand pfnRun;
};

// Every command, in the order the overview lists them.
std::span<const CCommand* const> Commands();
// The command of that name, or nullptr.
const CCommand* FindCommand(const std::string& name);
// The options that go before the command.
std::span<const COptionSpec> GlobalOptionSpecs();
