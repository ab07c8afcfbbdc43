// The renderer: a protocol and values for its parameters to durations, the
// intro sent once, the repeat part sent while the key is held and the
// ending sent once after it is released.
#pragma once

#include <string>
#include <vector>

#include "ircode/protocols/Irp.h"

namespace ircode {

struct CIrpRendered {
    std::vector<int> intro; // mark, space, ... in microseconds, mark first
    std::vector<int> repeat;
    std::vector<int> ending; // empty: none
};

// env holds every parameter's value (defaults applied by the caller).
bool RenderIrp(const CIrpProtocol& protocol, CIrpEnv env, CIrpRendered& out, std::string& error);
// Whether the protocol renders with every parameter at its minimum and
// again at its maximum (defaults worked out where they can be); if not,
// error says why and column is the 0-based offset of the item that fails.
bool CheckIrpRenders(const CIrpProtocol& protocol, std::string& error, int& column);

} // namespace ircode
