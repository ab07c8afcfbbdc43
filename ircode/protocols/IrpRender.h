// The renderer: a protocol and values for its parameters to durations, the
// intro sent once and the repeat part sent while the key is held.
#pragma once

#include <string>
#include <vector>

#include "ircode/protocols/Irp.h"

struct CIrpRendered {
    std::vector<int> intro; // mark, space, ... in microseconds, mark first
    std::vector<int> repeat;
};

// env holds every parameter's value (defaults applied by the caller).
bool RenderIrp(const CIrpProtocol& protocol, CIrpEnv env, CIrpRendered& out, std::string& error);
