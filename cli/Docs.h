// The documents made from the command table for installation: the manual
// page and the bash completion script. The build writes them with hidden
// options of the program itself, so they describe exactly the commands and
// options it parses.
#pragma once

#include <string>

// roff for man(1): every command, its options, the exit codes, the environment.
std::string ManPage();
// A bash script that completes commands, options and their values.
std::string BashCompletion();
// Prints the document a hidden option names (--help-man, --help-completion,
// --help-protocol-names); false for any other argument.
bool PrintGeneratedDocument(const std::string& option);
