// How a protocol's top-level irstream splits into the part sent once and the
// part repeated while a key is held; the renderer and the decoder both walk
// the protocol through this shape.
#pragma once

#include "ircode/protocols/Irp.h"

struct CIrpShape {
    const CIrpStream* pPrefix = nullptr; // items before the repeated stream (from the body), may be empty
    size_t nPrefixItems = 0;
    int nPrefixCopies = 1;               // the body's own count, as in (X)3
    const CIrpStream* pRepeat = nullptr; // the repeated stream; nullptr: none
    int nIntroCopies = 0;                // copies of the repeated stream in the intro
    int nBitspec = -1;                   // bitspec of the prefix
    int nRepeatBitspec = -1;             // bitspec of the repeated stream
};

CIrpShape ShapeOf(const CIrpProtocol& protocol);

// Duration of a flash, gap or extent item in microseconds; false when its
// value cannot be evaluated.
bool ItemDurationUs(const CIrpProtocol& protocol, const CIrpItem& item, const CIrpEnv& env, double& us);
// Works out once the microseconds of every duration written as a plain
// number (CIrpItem::dConstUs), which the decoder reads per item matched.
void ResolveConstantDurations(CIrpProtocol& protocol);
