// protocols add: an IRP saved as a user protocol in the user's protocol file
// (loaded by every command as --protocols files are), and where that file is.
#pragma once

#include <string>

#include "cli/Options.h"

// $XDG_CONFIG_HOME/irlearner/protocols.irp (~/.config/... without it); empty
// when neither is set.
std::string UserProtocolPath();
int RunProtocolsAdd(const COptions& options);
