// A protocol compiled to a match plan: its shape, its match policy, its
// symbol tables in microseconds, the frame layouts protocols share, and the
// prefilters that rule a protocol out at a start before any match is tried.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ircode/protocols/Irp.h"
#include "ircode/protocols/IrpCells.h"
#include "ircode/protocols/IrpInput.h"
#include "ircode/protocols/IrpMatchPolicy.h"
#include "ircode/protocols/IrpShape.h"

namespace ircode {

// A flash a frame may start with, as the bounds a measured one must fall
// in, and the least the gap after it must be (0: anything).
struct CIrpFlashBounds {
    double dLowUs, dHighUs;
    double dMinGapUs = 0;
};

// A first frame that always takes exactly nCount measured durations, each
// whole, ends with its final gap there: a gap of dUs, or the rest of an
// extent of dUs, taken by the trailing rule (bTrailing: the frame's own
// end) or within tolerance. nCount 0: not fixed.
struct CIrpFrameEnd {
    int nCount = 0;
    bool bExtent = false;
    bool bTrailing = true;
    double dUs = 0;
};

struct CIrpCompiled {
    std::uint64_t nSerial = 0; // this compilation's own number, never reused: what memos key on
    CIrpMatchPolicy policy;    // the tolerances this protocol is matched with
    CIrpShape shape;
    std::vector<CIrpFlashBounds> firstFlashes;       // what the first frame may start with; empty: anything
    std::vector<CIrpFlashBounds> repeatFirstFlashes; // the same for the repeated frame
    bool bPrefixIsLeader = false;                    // the part before the repeated frame holds durations only
    int nFrameCount = 0;                             // a fixed first frame's durations to its gap; 0: not fixed
    int nRepeatFrameCount = 0;                       // the same for the repeated frame alone
    // The most durations the first frame can take when it must end at a gap
    // of a frame's length (or the capture's end); 0: no such bound.
    int nFrameReach = 0, nRepeatFrameReach = 0;
    CIrpFrameEnd frameEnd, repeatFrameEnd; // the same two frames' ends, where fixed
    // Per bitspec: each symbol's durations in signed microseconds (flash
    // positive) when they are constants, so that bits match in a plain loop;
    // empty where a symbol needs evaluating.
    std::vector<std::vector<std::vector<double>>> symbolUs;
    std::vector<bool> bitspecIsPairs;                     // per bitspec: every symbol is one flash then one gap
    std::vector<std::vector<CIrpPairSymbol>> pairSymbols; // per bitspec that is pairs: its symbols
    // Bitspecs hold durations, assignments and bitfields of known value
    // (sent through the bitspec they were written under); a width that is
    // a parameter has few values to try.
    bool bDecodable = true;
    std::vector<int> widthParameters; // parameters a bitfield's width names: each value is tried
    long long nWidthCombinations = 1; // their values' combinations
    bool bEndingReads = false;        // the ending has bitfields: what no frame read stays open for it
    // The repeated stream reads parameters a prefix with values of its own
    // does not (Pioneer-2Part's D and F after D0 and F0): those stay open,
    // defaults unsettled, for the first repeated frame to send.
    bool bRepeatReopens = false;
    // Names assigned in the IRP that are no parameters (T=1-T): a check left
    // to the end of a frame is made with their values where the field was.
    std::vector<int> variables;
    // Protocols of one number walk their prefix (or repeated frame) alike:
    // plain durations and bitfields only, up to 64 bits. 0: walked alone.
    std::uint64_t nPrefixLayout = 0, nRepeatLayout = 0;
};

// The plan for protocol, which must outlive it (the shape points into it).
CIrpCompiled CompileIrp(const CIrpProtocol& protocol, const CIrpMatchPolicy& policy = {});

// A bitfield's target that is a name moved up k bits (XMP-1's (F*256):16,
// F<<8): the field's bits are the name's own from k down, and those below
// k are zeros. Both matchers read such a field as the name's bits.
inline bool IrpShiftedName(const CIrpExpr& target, long long& name, long long& k)
{
    if ((target.op != EIrpOp::Mul && target.op != EIrpOp::Shl) || target.args.size() != 2 ||
        target.args[0].op != EIrpOp::Name || target.args[1].op != EIrpOp::Number)
        return false;
    const long long factor = target.args[1].nValue;
    if (target.op == EIrpOp::Shl) {
        if (factor < 0 || factor > 62) return false;
        k = factor;
    } else {
        if (factor <= 0 || (factor & (factor - 1)) != 0) return false;
        for (k = 0; (1LL << k) != factor; ++k) {
        }
    }
    name = target.args[0].nValue;
    return true;
}

// The prefilters, inline: each protocol asks them at each start.
// Whether a frame that can take at most reach durations gets to the first
// frame gap counted from its start (negative: the capture ended first).
inline bool IrpReaches(int reach, int counted) { return reach == 0 || counted <= reach; }

inline bool IrpFitsFrameCount(int expected, int counted)
{
    // A capture may end before the final gap, or inside it.
    return expected == 0 || counted == expected || -counted == expected - 1 || -counted == expected;
}

// Whether one of the bounds [first, last) holds the flash at start and the gap after it.
inline bool IrpFlashWithin(const CIrpFlashBounds* first, const CIrpFlashBounds* last, const std::vector<int>& d,
                           size_t start)
{
    const int us = d[start];
    const bool gapKnown = start + 1 < d.size();
    for (const CIrpFlashBounds* f = first; f != last; ++f)
        if (us >= f->dLowUs && us <= f->dHighUs && (!gapKnown || f->dMinGapUs <= 0 || -d[start + 1] >= f->dMinGapUs))
            return true;
    return false;
}

inline bool IrpMayStartWith(const std::vector<CIrpFlashBounds>& flashes, const std::vector<int>& d, size_t start)
{
    return flashes.empty() || IrpFlashWithin(flashes.data(), flashes.data() + flashes.size(), d, start);
}

// Whether a frame of a fixed end may end where it must: the duration there
// a gap the final item takes (the trailing rule, or within tolerance), or
// the capture's end in its place. An extent's rest is what the measured
// durations before it leave; their sum is exact, as the matcher's is.
inline bool IrpMayEndAt(const CIrpFrameEnd& end, const CIrpMatchPolicy& policy, const CIrpInput& input, size_t start)
{
    if (end.nCount == 0) return true;
    const std::vector<int>& d = input.durations;
    const size_t last = start + size_t(end.nCount) - 1;
    // Past the end, a flash of the frame would be missing.
    if (last >= d.size()) return last == d.size();
    const double expected =
        end.bExtent ? std::max(1.0, end.dUs - double(input.sumsUs[last] - input.sumsUs[start])) : end.dUs;
    const double measured = -d[last];
    return (end.bTrailing && policy.TakesTrailing(measured, expected)) || policy.Fits(measured, expected);
}

// Whether a match may fit from input.starts[at] (skipLeader: from the
// repeated frame, a missing leader): false only where a match is certain
// to fail there, so the matchers give the same answer with or without it.
inline bool IrpMayMatchAt(const CIrpCompiled& compiled, const CIrpInput& input, size_t at, bool skipLeader)
{
    // The frame's length first: one compare rules most protocols out.
    const int counted = input.frameCounts[at];
    return IrpFitsFrameCount(skipLeader ? compiled.nRepeatFrameCount : compiled.nFrameCount, counted) &&
           IrpReaches(skipLeader ? compiled.nRepeatFrameReach : compiled.nFrameReach, counted) &&
           IrpMayStartWith(skipLeader ? compiled.repeatFirstFlashes : compiled.firstFlashes, input.durations,
                           input.starts[at]) &&
           IrpMayEndAt(skipLeader ? compiled.repeatFrameEnd : compiled.frameEnd, compiled.policy, input,
                       input.starts[at]);
}

} // namespace ircode
