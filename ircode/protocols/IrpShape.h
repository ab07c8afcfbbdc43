// How a protocol's top-level irstream splits into the part sent once, the
// part repeated while a key is held and the part sent once after it is
// released; the renderer and the decoder both walk the protocol through
// this shape.
#pragma once

#include "ircode/protocols/Irp.h"

namespace ircode {

// The three parts, as IRP splits them:
//   (X)*  intro: -, repeat X        (X)+  intro X, repeat X
//   (X)3+ intro X X X, repeat X     (A,(B)*,C)  intro A, repeat B, ending C
// A variation [a][b][c] in a part sends its alternative for that part (a in
// the intro, b in the repeat, c in the ending); a missing or empty one drops
// the stream that holds it from that part. When the repeated stream holds a
// variation, the ending starts with that stream once more (bRepeatInEnding).
// Each part starts its own time for extents, and the values assigned in one
// part carry into the next (Amino's T=1, then T=0 for the repeats).
struct CIrpShape {
    // The intro: nPrefixItems items of pPrefix (the body's items before the
    // repeated stream, maybe none), nPrefixCopies times, then nIntroCopies
    // copies of the repeated stream.
    const CIrpStream* pPrefix = nullptr;
    size_t nPrefixItems = 0;
    int nPrefixCopies = 1;               // the body's own count, as in (X)3
    const CIrpStream* pRepeat = nullptr; // the repeated stream; nullptr: none (everything is intro)
    int nIntroCopies = 0;                // its minimum count: (X)* 0, (X)+ 1, (X)3+ 3
    int nBitspec = -1;                   // bitspec of the prefix
    int nRepeatBitspec = -1;             // bitspec of the repeated stream
    // The ending: the repeated stream once with its ending alternatives when
    // bRepeatInEnding, then nEndingItems items of pEnding from nEndingFirst
    // (the body's items after the repeated stream; may be only assignments,
    // as RC5's T=1-T, which send nothing).
    bool bRepeatInEnding = false;
    const CIrpStream* pEnding = nullptr;
    size_t nEndingFirst = 0;
    size_t nEndingItems = 0;
    int nEndingBitspec = -1;  // bitspec of the ending items (the body's)
    bool bVariations = false; // the body holds a variation anywhere
};

CIrpShape ShapeOf(const CIrpProtocol& protocol);

// Duration of a flash, gap or extent item in microseconds; false when its
// value cannot be evaluated.
bool ItemDurationUs(const CIrpProtocol& protocol, const CIrpItem& item, const CIrpEnv& env, double& us);
// Works out once the microseconds of every duration written as a plain
// number (CIrpItem::dConstUs), which the decoder reads per item matched.
void ResolveConstantDurations(CIrpProtocol& protocol);

} // namespace ircode
