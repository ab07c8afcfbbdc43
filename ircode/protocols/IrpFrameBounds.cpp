// The start and end bounds of a frame, from its items and the match policy.
// A bound is kept only where the matcher is certain to fail outside it, so
// that prefilters built on it change no answer.
#include "ircode/protocols/IrpFrameBounds.h"

#include <algorithm>

namespace ircode {

namespace {

// Every symbol of the bitspec one constant flash then one constant gap.
bool PairLike(const CIrpCompiled& compiled, int bitspec)
{
    if (bitspec < 0 || size_t(bitspec) >= compiled.symbolUs.size()) return false;
    const std::vector<std::vector<double>>& symbols = compiled.symbolUs[size_t(bitspec)];
    return !symbols.empty() && std::all_of(symbols.begin(), symbols.end(), [](const std::vector<double>& s) {
        return s.size() == 2 && s[0] > 0 && s[1] < 0;
    });
}

// A bitfield of a plain width of one symbol or more.
bool TakesSymbols(const CIrpItem& item)
{
    const CIrpExpr& width = item.expr.args[1];
    return width.op == EIrpOp::Number && width.nValue > 0 && !item.expr.bInfinite;
}

// Whether the first item from `from` on (after assignments) is a flash that
// must be measured: a gap left over from before it then fails it.
bool StartsWithFlash(const CIrpCompiled& compiled, const CIrpStream& stream, size_t from, size_t count, int bitspec)
{
    for (size_t i = from; i < count; ++i) {
        const CIrpItem& item = stream.items[i];
        if (item.kind == EIrpItem::Assign) continue;
        if (item.kind == EIrpItem::Flash) return item.dConstUs > 0;
        return item.kind == EIrpItem::Bitfield && PairLike(compiled, bitspec) && TakesSymbols(item);
    }
    return false;
}

// The end of count items of stream, where fixed (see FrameEndOf).
CIrpFrameEnd EndOf(const CIrpProtocol& protocol, const CIrpCompiled& compiled, const CIrpStream& stream, size_t count,
                   int bitspec)
{
    if (count < 2) return {};
    const CIrpMatchPolicy& policy = compiled.policy;
    const bool pairs =
        bitspec >= 0 && size_t(bitspec) < compiled.bitspecIsPairs.size() && compiled.bitspecIsPairs[size_t(bitspec)];
    long long durations = 0;
    bool flashNext = true;
    for (size_t i = 0; i + 1 < count; ++i) {
        const CIrpItem& item = stream.items[i];
        switch (item.kind) {
        case EIrpItem::Assign: break;
        case EIrpItem::Flash:
        case EIrpItem::Gap:
            if ((item.kind == EIrpItem::Flash) != flashNext || item.dConstUs < policy.dAbsorbedUs) return {};
            ++durations;
            flashNext = !flashNext;
            break;
        case EIrpItem::Bitfield: {
            const CIrpExpr& width = item.expr.args[1];
            if (!flashNext || !pairs || width.op != EIrpOp::Number || width.nValue < 0 || width.nValue > 64 ||
                item.expr.bInfinite)
                return {};
            // A width that is no whole number of symbols shares one with the next field.
            const int k = std::max(1, protocol.bitspecs[size_t(bitspec)].nBitsPerSymbol);
            if (width.nValue % k != 0) return {};
            durations += 2 * (width.nValue / k);
            break;
        }
        default: return {};
        }
    }
    const CIrpItem& closing = stream.items[count - 1];
    const bool extent = closing.kind == EIrpItem::Extent;
    if (flashNext || (!extent && closing.kind != EIrpItem::Gap) || closing.dConstUs < 0 ||
        (!extent && closing.dConstUs <= 0) || durations + 1 > 100000)
        return {};
    return {static_cast<int>(durations + 1), extent, true, closing.dConstUs};
}

} // namespace

// A frame of flashes and gaps in turn, each constant and long enough to be
// measured, and bitfields of such pairs, takes one measured duration per
// item, whole: a duration taken in part leaves the next item (of the other
// sign) a piece it fails on. Its final gap or extent therefore lies at a
// fixed place; one taken in part there fails the frame too, as long as a
// flash must follow it.
CIrpFrameEnd FrameEndOf(const CIrpProtocol& protocol, const CIrpCompiled& compiled, const CIrpStream* stream,
                        size_t count, int bitspec, const CIrpStream* next, int nextBitspec)
{
    if (!stream || count > stream->items.size()) return {};
    size_t i = 0;
    while (i < count && stream->items[i].kind == EIrpItem::Assign) ++i;
    // A frame that opens with a nested stream (Anthem's (...)2) ends that
    // stream's first copy first, and not at its own end: within tolerance.
    if (i < count && stream->items[i].kind == EIrpItem::Stream) {
        const CIrpStream& inner = stream->items[i].stream[0];
        const int copies = inner.bRepeats ? std::max(1, inner.nMinCopies) : inner.nMinCopies;
        const int innerBitspec = inner.nBitspec >= 0 ? inner.nBitspec : bitspec;
        const bool flashNext = copies >= 2     ? StartsWithFlash(compiled, inner, 0, inner.items.size(), innerBitspec)
                               : i + 1 < count ? StartsWithFlash(compiled, *stream, i + 1, count, bitspec)
                                               : false;
        if (copies == 0 || !flashNext) return {};
        CIrpFrameEnd end = EndOf(protocol, compiled, inner, inner.items.size(), innerBitspec);
        end.bTrailing = false;
        return end;
    }
    if (next && !StartsWithFlash(compiled, *next, 0, next->items.size(), nextBitspec)) return {};
    return EndOf(protocol, compiled, *stream, count, bitspec);
}

} // namespace ircode
