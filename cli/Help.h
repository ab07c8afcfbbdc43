// The help texts, rendered from the command rows: one command's --help, and
// the overview with every command's summary and the global options.
#pragma once

#include <string>

#include "cli/Command.h"

std::string CommandHelp(const CCommand& command);
std::string OverviewHelp();
// The overview's parts, for the manual page: the usage after "irlearner ",
// and the paragraph that says what the program does.
std::string OverviewUsage();
std::string OverviewDescription();
