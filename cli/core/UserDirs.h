// Where the command keeps a user's files: the base directories of the
// desktop's rules ($XDG_DATA_HOME, $XDG_CONFIG_HOME, $XDG_STATE_HOME, each
// with its default under $HOME), one folder `irlearner` in each.
#pragma once

#include <string>

enum class EUserDir { Data, Config, State };

// "BASE/irlearner/name" ("BASE/irlearner" for an empty name); a base given
// as a relative path is ignored, as those rules say. "" when neither the
// variable nor $HOME gives an absolute path.
std::string UserFile(EUserDir dir, const std::string& name);
