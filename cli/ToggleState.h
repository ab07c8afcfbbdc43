// The toggle each code of a toggle protocol was last sent with, kept in
// $XDG_STATE_HOME/irlearner/toggles (~/.local/state/... without it), so that
// separate send runs alternate as presses of the real remote do.
#pragma once

#include <string>

// The state file's path; "" when neither variable gives a home for it.
std::string ToggleStatePath();
// The value last sent for the code (its protocol and other parameters), or
// fallback when none is kept.
long long LastToggle(const std::string& code, long long fallback);
// Records the value; false with the reason when the file cannot be written.
bool StoreToggle(const std::string& code, long long value, std::string& error);
