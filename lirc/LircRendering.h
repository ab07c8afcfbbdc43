// What lircd would transmit for a key, as the neutral signal: the frame of
// this call and the frame that lircd's repeat calls render (a repeat code,
// or the frame again), each with its remaining gap as the final space; a
// key whose repeat is its frame has the repeat part alone.
#pragma once

#include <string>

#include "ircode/Signal.h"
#include "lirc/LircApi.h"

struct CRenderedKey {
    ircode::CIrSignal signal;
    long long nFrameUs = 0;  // this call's durations and gap
    long long nRepeatUs = 0; // a repeat call's durations and gap
};

// Renders through lircd's send buffer; the repeat frame is rendered as lircd
// would on its next timer call, and every state of the remote and the code
// that this touches is put back. False, with the reason, when lircd cannot
// render the key or it has no gap.
bool RenderKey(ir_remote* remote, ir_ncode* code, CRenderedKey& key, std::string& error);
