// The start and end bounds of a frame, from its items and the match policy.
// A bound is kept only where the matcher is certain to fail outside it, so
// that prefilters built on it change no answer.
#include "ircode/protocols/IrpFrameBounds.h"

#include <algorithm>

namespace {

// Margins of a millionth of a microsecond keep a bound from being tighter
// than the matcher's own tests.
constexpr double kMargin = 1e-6;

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
            durations += 2 * (width.nValue / std::max(1, protocol.bitspecs[size_t(bitspec)].nBitsPerSymbol));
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

// A flash followed by a gap is matched whole (else the gap finds a flash
// left over and fails), so its measure lies within its tolerance; one
// without a gap after it may be merged with what follows, up to three
// times it. The gap after it is matched whole or as part of a longer one:
// at least its own less its tolerance (as the frame's last item, also from
// the trailing rule's least on); and at most its own plus its tolerance
// where a flash must follow it. A bitfield of flash-and-gap symbols starts
// so with one of its symbols.
std::vector<CIrpFlashBounds> FrameStartFlashes(const CIrpProtocol& protocol, const CIrpCompiled& compiled,
                                               const CIrpStream* stream, size_t count, int bitspec, bool frame)
{
    if (!stream || count == 0 || count > stream->items.size()) return {};
    const CIrpMatchPolicy& policy = compiled.policy;
    size_t i = 0;
    while (i < count && stream->items[i].kind == EIrpItem::Assign) ++i;
    if (i == count) return {};
    const CIrpItem& item = stream->items[i];
    std::vector<CIrpFlashBounds> bounds;
    double us = 0;
    if (item.kind == EIrpItem::Flash && item.bNumber && ItemDurationUs(protocol, item, CIrpEnv{}, us)) {
        const CIrpItem* gap = i + 1 < count ? &stream->items[i + 1] : nullptr;
        const bool gapNext = gap && gap->kind == EIrpItem::Gap && gap->dConstUs > 0;
        bounds.push_back(
            {us - policy.Tolerance(us), (gapNext ? us : 3 * us) + policy.Tolerance(us) + (gapNext ? kMargin : 0)});
        if (gapNext && gap->dConstUs >= policy.dAbsorbedUs) {
            const double g = gap->dConstUs;
            const bool last = frame && i + 2 == count;
            const double least =
                last ? std::min(policy.LeastTrailingUs(g), g - policy.Tolerance(g)) : g - policy.Tolerance(g);
            bounds.back().dMinGapUs = std::max(0.0, least - kMargin);
            if (!last && StartsWithFlash(compiled, *stream, i + 2, count, bitspec))
                bounds.back().dMaxGapUs = g + policy.Tolerance(g) + kMargin;
        }
        return bounds;
    }
    if (item.kind == EIrpItem::Stream) {
        const CIrpStream& inner = item.stream[0];
        const int copies = inner.bRepeats ? std::max(1, inner.nMinCopies) : inner.nMinCopies;
        if (copies == 0) return {};
        return FrameStartFlashes(protocol, compiled, &inner, inner.items.size(),
                                 inner.nBitspec >= 0 ? inner.nBitspec : bitspec, false);
    }
    if (item.kind == EIrpItem::Bitfield && PairLike(compiled, bitspec) && TakesSymbols(item)) {
        const int k = std::max(1, protocol.bitspecs[size_t(bitspec)].nBitsPerSymbol);
        const bool flashNext =
            item.expr.args[1].nValue / k >= 2 || StartsWithFlash(compiled, *stream, i + 1, count, bitspec);
        for (const std::vector<double>& symbol : compiled.symbolUs[size_t(bitspec)]) {
            const double f = symbol[0], g = -symbol[1];
            bounds.push_back({f - policy.Tolerance(f), f + policy.Tolerance(f) + kMargin,
                              g - policy.Tolerance(g) - kMargin, flashNext ? g + policy.Tolerance(g) + kMargin : 0});
        }
    }
    return bounds;
}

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
