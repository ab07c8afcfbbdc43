// The help texts, rendered from the command rows: one command's --help, and
// the overview with every command's summary and the global options.
#pragma once

#include <string>

#include "cli/Command.h"

std::string CommandHelp(const CCommand& command);
std::string OverviewHelp();
