// Compilation of a protocol to its match plan, and the prefilters. Each
// prefilter bound restates a rule the matcher applies, read from the same
// match policy, so that no bound is tighter than the match it stands for.
#include "ircode/protocols/IrpCompile.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <mutex>
#include <string>

#include "ircode/protocols/IrpFrameBounds.h"
#include "ircode/protocols/IrpRender.h"

namespace ircode {

namespace {

constexpr int kMaxNesting = 8;             // bitspecs whose symbols are sent through others
constexpr long long kMaxCombinations = 64; // values tried of parameters that are widths

// A bitfield of known value (a constant) inside a symbol, sent through bitspec.
bool KnownField(const CIrpProtocol& protocol, const CIrpExpr& field, int bitspec, long long& value, long long& width)
{
    const CIrpEnv none;
    return bitspec >= 0 && EvaluateIrp(protocol, field, none, value) &&
           EvaluateIrp(protocol, field.args[1], none, width) && width >= 0 && width <= 63 &&
           width % protocol.bitspecs[size_t(bitspec)].nBitsPerSymbol == 0;
}

bool SymbolReadable(const CIrpProtocol& protocol, const CIrpStream& symbol, int parent, int depth)
{
    if (depth > kMaxNesting) return false;
    for (const CIrpItem& item : symbol.items) {
        if (item.kind == EIrpItem::Flash || item.kind == EIrpItem::Gap || item.kind == EIrpItem::Extent ||
            item.kind == EIrpItem::Assign)
            continue;
        long long value = 0, width = 0;
        if (item.kind != EIrpItem::Bitfield || !KnownField(protocol, item.expr, parent, value, width)) return false;
        for (const CIrpStream& inner : protocol.bitspecs[size_t(parent)].symbols)
            if (!SymbolReadable(protocol, inner, protocol.bitspecs[size_t(parent)].nParent, depth + 1)) return false;
    }
    return true;
}

bool BitspecsReadable(const CIrpProtocol& protocol)
{
    for (const CIrpBitspec& symbols : protocol.bitspecs)
        for (const CIrpStream& symbol : symbols.symbols)
            if (!SymbolReadable(protocol, symbol, symbols.nParent, 0)) return false;
    return true;
}

// A symbol as the signed microseconds it sends, its bitfields through the
// bitspec they were written under; false where one needs evaluating.
bool SymbolDurations(const CIrpProtocol& protocol, const CIrpStream& symbol, int parent, int depth,
                     std::vector<double>& us)
{
    if (depth > kMaxNesting) return false;
    for (const CIrpItem& item : symbol.items) {
        if (item.kind == EIrpItem::Bitfield) {
            long long value = 0, width = 0;
            if (!KnownField(protocol, item.expr, parent, value, width)) return false;
            const CIrpBitspec& outer = protocol.bitspecs[size_t(parent)];
            const int k = outer.nBitsPerSymbol;
            for (long long j = 0; j < width; j += k) {
                long long index = 0;
                for (int t = 0; t < k; ++t) {
                    const long long bit = (value >> (protocol.bMsb ? width - 1 - (j + t) : j + t)) & 1;
                    index = protocol.bMsb ? (index << 1) | bit : index | (bit << t);
                }
                if (!SymbolDurations(protocol, outer.symbols[size_t(index)], outer.nParent, depth + 1, us))
                    return false;
            }
            continue;
        }
        double value = 0;
        if (!item.bNumber || (item.kind != EIrpItem::Flash && item.kind != EIrpItem::Gap) ||
            !ItemDurationUs(protocol, item, CIrpEnv{}, value))
            return false;
        us.push_back(item.kind == EIrpItem::Flash ? value : -value);
    }
    return true;
}

void FindWidthParameters(const CIrpProtocol& protocol, const CIrpStream& stream, std::vector<int>& found)
{
    for (const CIrpItem& item : stream.items) {
        for (const CIrpStream& inner : item.stream) FindWidthParameters(protocol, inner, found);
        if (item.kind != EIrpItem::Bitfield) continue;
        const CIrpExpr& width = item.expr.args[1];
        if (width.op != EIrpOp::Name) continue;
        const int p = protocol.parameterOf[size_t(width.nValue)];
        if (p >= 0 && std::find(found.begin(), found.end(), p) == found.end()) found.push_back(p);
    }
}

void FindVariables(const CIrpProtocol& protocol, const CIrpStream& stream, std::vector<int>& found)
{
    for (const CIrpItem& item : stream.items) {
        for (const CIrpStream& inner : item.stream) FindVariables(protocol, inner, found);
        if (item.kind == EIrpItem::Assign && protocol.parameterOf[size_t(item.nTarget)] < 0 &&
            std::find(found.begin(), found.end(), item.nTarget) == found.end())
            found.push_back(item.nTarget);
    }
}

bool HoldsBitfield(const CIrpStream& stream, size_t first, size_t count)
{
    for (size_t i = first; i < first + count; ++i) {
        const CIrpItem& item = stream.items[i];
        if (item.kind == EIrpItem::Bitfield) return true;
        for (const CIrpStream& inner : item.stream)
            if (HoldsBitfield(inner, 0, inner.items.size())) return true;
    }
    return false;
}

// The names whose bits a stream's fields send, nested streams included.
void FieldNames(const CIrpStream& stream, size_t first, size_t count, std::vector<int>& names)
{
    for (size_t i = first; i < first + count; ++i) {
        const CIrpItem& item = stream.items[i];
        if (item.kind == EIrpItem::Bitfield && item.expr.args[0].op == EIrpOp::Name)
            names.push_back(int(item.expr.args[0].nValue));
        for (const CIrpStream& inner : item.stream) FieldNames(inner, 0, inner.items.size(), names);
    }
}

// Whether the repeated stream sends a parameter the prefix does not while
// the prefix sends one of its own.
bool RepeatReopens(const CIrpProtocol& protocol, const CIrpShape& shape)
{
    if (!shape.pPrefix || !shape.pRepeat || shape.nPrefixItems == 0) return false;
    std::vector<int> prefix, repeat;
    FieldNames(*shape.pPrefix, 0, shape.nPrefixItems, prefix);
    FieldNames(*shape.pRepeat, 0, shape.pRepeat->items.size(), repeat);
    const auto parameter = [&](int name) { return protocol.parameterOf[size_t(name)] >= 0; };
    if (std::none_of(prefix.begin(), prefix.end(), parameter)) return false;
    return std::any_of(repeat.begin(), repeat.end(), [&](int name) {
        return parameter(name) && std::find(prefix.begin(), prefix.end(), name) == prefix.end();
    });
}

// The flashes a frame can start with: a constant flash, or the first flash
// of each symbol of a bitspec; through leading assignments, nested streams
// and each alternative of a variation. A constant flash followed by a gap
// is matched within its tolerance: a flash only partly matched would leave
// the gap nothing to match. Followed by a bitfield it may merge with the
// flashes its symbols lead with (MergedHigh); by anything else, with
// flashes of any length.
// A pulse-distance symbol is matched whole or with its gap part of a
// longer one, so the measured gap after it is at least the symbol's less
// its tolerance; another symbol's leading flashes are matched whole or in
// parts, so the measured flash is at most their sum. (Margins of a
// millionth of a microsecond keep the bounds from being tighter than the
// matcher's own tests.)
class CFirstFlashes {
public:
    enum class EFound { Bounds, Unknown, Nothing }; // Nothing: the items send no duration

    // parts: the alternatives a first frame of the stream may send, the
    // intro's only (1) or the intro's and the repeat's (2).
    CFirstFlashes(const CIrpProtocol& protocol, const CIrpCompiled& compiled, size_t parts)
        : m_protocol(protocol), m_compiled(compiled), m_policy(compiled.policy), m_nParts(parts)
    {
    }

    // From items [first, count) of stream; after: the item that follows them
    // in the enclosing stream (nullptr: none), last: they end the frame.
    EFound From(const CIrpStream& stream, size_t first, size_t count, int bitspec, const CIrpItem* after, bool last,
                int depth, std::vector<CIrpFlashBounds>& bounds) const
    {
        if (depth > 8) return EFound::Unknown;
        size_t i = first;
        while (i < count && (stream.items[i].kind == EIrpItem::Assign || SendsNothing(stream.items[i]))) ++i;
        if (i == count) return EFound::Nothing;
        const CIrpItem& item = stream.items[i];
        const CIrpItem* next = i + 1 < count ? &stream.items[i + 1] : after;
        const bool nextLast = i + 1 < count ? last && i + 2 == count : false;
        switch (item.kind) {
        case EIrpItem::Flash: return Flash(item, next, nextLast, bitspec, bounds);
        case EIrpItem::Variation: {
            // A first frame is the intro's or the repeat's, never the ending's:
            // it starts with one of their alternatives (m_nParts: which).
            bool any = false;
            for (size_t a = 0; a < m_nParts; ++a) {
                if (a >= item.stream.size() || item.stream[a].items.empty()) {
                    // The stream sends nothing in that part: a prefix's first
                    // frame is then the repeated one's; the repeated stream's
                    // is a copy of another part's.
                    if (depth > 0) return EFound::Unknown;
                    if (m_nParts == 1) return EFound::Nothing;
                    continue;
                }
                any = true;
                const CIrpStream& alternative = item.stream[a];
                EFound found = From(alternative, 0, alternative.items.size(), bitspec, next, last && i + 1 == count,
                                    depth + 1, bounds);
                if (found == EFound::Nothing)
                    found = From(stream, i + 1, count, bitspec, after, last, depth + 1, bounds);
                if (found != EFound::Bounds) return EFound::Unknown;
            }
            return any ? EFound::Bounds : EFound::Unknown;
        }
        case EIrpItem::Stream: {
            const CIrpStream& inner = item.stream[0];
            if (inner.nMinCopies < 1 && !inner.bRepeats) return EFound::Unknown;
            const int innerBitspec = inner.nBitspec >= 0 ? inner.nBitspec : bitspec;
            const EFound found = From(inner, 0, inner.items.size(), innerBitspec, nullptr, false, depth + 1, bounds);
            return found == EFound::Nothing ? EFound::Unknown : found;
        }
        case EIrpItem::Bitfield: return Bitfield(item, bitspec, bounds);
        default: return EFound::Unknown;
        }
    }

private:
    static constexpr double kMargin = 1e-6;
    const CIrpProtocol& m_protocol;
    const CIrpCompiled& m_compiled;
    const CIrpMatchPolicy& m_policy;
    size_t m_nParts;

    double Tolerance(double us) const { return m_policy.Tolerance(us); }

    // A duration of no length is no item to the matcher: what follows it starts the frame.
    bool SendsNothing(const CIrpItem& item) const
    {
        double us = 0;
        return (item.kind == EIrpItem::Flash || item.kind == EIrpItem::Gap) && item.bNumber &&
               ItemDurationUs(m_protocol, item, CIrpEnv{}, us) && us <= 0;
    }

    // The longest measured flash a constant flash of us can start when
    // next follows it: itself within tolerance, or itself taken whole and
    // the flashes that lead each symbol of a bitfield matched after it.
    // Anything else may bring flashes of any length.
    double MergedHigh(double us, const CIrpItem* next, int bitspec) const
    {
        constexpr double kAny = std::numeric_limits<double>::infinity();
        if (!next || next->kind != EIrpItem::Bitfield || bitspec < 0 || m_compiled.symbolUs[size_t(bitspec)].empty())
            return kAny;
        const CIrpExpr& width = next->expr.args[1];
        if (width.op != EIrpOp::Number || width.nValue <= 0 || next->expr.bInfinite) return kAny;
        double high = us + Tolerance(us);
        for (const std::vector<double>& symbol : m_compiled.symbolUs[size_t(bitspec)]) {
            size_t run = 0;
            double sum = 0;
            while (run < symbol.size() && symbol[run] > 0) sum += symbol[run++];
            if (run == symbol.size()) return kAny; // flashes only: they merge with the next symbol's
            if (run > 0) high = std::max(high, us + sum + Tolerance(symbol[run - 1]));
        }
        return high + kMargin;
    }

    EFound Flash(const CIrpItem& item, const CIrpItem* next, bool nextLast, int bitspec,
                 std::vector<CIrpFlashBounds>& bounds) const
    {
        double us = 0;
        if (!item.bNumber || !ItemDurationUs(m_protocol, item, CIrpEnv{}, us)) return EFound::Unknown;
        const bool gapNext = next && next->kind == EIrpItem::Gap && next->dConstUs > 0;
        bounds.push_back({us - Tolerance(us), gapNext ? us + Tolerance(us) + kMargin : MergedHigh(us, next, bitspec)});
        // The gap is matched within its tolerance or as part of a longer
        // one; as the frame's last item, also from half its length or a
        // trailing gap's length on.
        if (gapNext && next->dConstUs >= m_policy.dAbsorbedUs) {
            const double g = next->dConstUs;
            const double least = nextLast ? std::min(m_policy.LeastTrailingUs(g), g - Tolerance(g)) : g - Tolerance(g);
            bounds.back().dMinGapUs = std::max(0.0, least - kMargin);
        }
        return EFound::Bounds;
    }

    EFound Bitfield(const CIrpItem& item, int bitspec, std::vector<CIrpFlashBounds>& bounds) const
    {
        if (bitspec < 0 || m_compiled.symbolUs[size_t(bitspec)].empty()) return EFound::Unknown;
        const CIrpExpr& width = item.expr.args[1];
        const bool consumes = width.op == EIrpOp::Number && width.nValue > 0 && !item.expr.bInfinite;
        // A width that may be 0 leaves the first flash to what follows.
        if (!consumes) return EFound::Unknown;
        if (m_compiled.bitspecIsPairs[size_t(bitspec)]) {
            for (const std::vector<double>& symbol : m_compiled.symbolUs[size_t(bitspec)]) {
                const double f = symbol[0], g = -symbol[1];
                bounds.push_back({f - Tolerance(f), f + Tolerance(f) + kMargin, g - Tolerance(g) - kMargin});
            }
            return EFound::Bounds;
        }
        for (const std::vector<double>& symbol : m_compiled.symbolUs[size_t(bitspec)]) {
            // A symbol that starts with a gap leaves the frame's first flash
            // to what follows.
            if (symbol.empty() || symbol[0] <= 0) return EFound::Unknown;
            size_t run = 0;
            double sum = 0;
            while (run < symbol.size() && symbol[run] > 0) sum += symbol[run++];
            // A symbol of flashes only may merge with the next: no upper bound.
            const double high = run == symbol.size() ? std::numeric_limits<double>::infinity()
                                                     : sum + Tolerance(symbol[run - 1]) + kMargin;
            bounds.push_back({symbol[0] - Tolerance(symbol[0]), high});
        }
        return EFound::Bounds;
    }
};

std::vector<CIrpFlashBounds> FirstFlashes(const CIrpProtocol& protocol, const CIrpCompiled& compiled,
                                          const CIrpStream* stream, size_t count, int bitspec,
                                          const CIrpStream* then = nullptr, int thenBitspec = -1)
{
    if (!stream || count == 0) return {};
    std::vector<CIrpFlashBounds> bounds;
    const bool repeated = stream == compiled.shape.pRepeat && count == stream->items.size();
    CFirstFlashes::EFound found =
        CFirstFlashes(protocol, compiled, repeated ? 2 : 1).From(*stream, 0, count, bitspec, nullptr, true, 0, bounds);
    // A prefix that sends nothing (assignments only): the repeated frame starts it.
    if (found == CFirstFlashes::EFound::Nothing && then)
        found = CFirstFlashes(protocol, compiled, 2)
                    .From(*then, 0, then->items.size(), thenBitspec, nullptr, true, 0, bounds);
    return found == CFirstFlashes::EFound::Bounds ? bounds : std::vector<CIrpFlashBounds>{};
}

// The durations of a pulse-distance protocol's first frame up to its frame
// gap (the intro's, or the repeat part's), the same whatever the values:
// checked at the lowest and at the highest; 0 when not fixed or when the
// policy lets a gap of the frame be taken on either side of kIrpFrameGapUs.
int FixedFrameCount(const CIrpProtocol& protocol, const CIrpCompiled& compiled, bool repeatPart)
{
    for (bool pairs : compiled.bitspecIsPairs)
        if (!pairs) return 0;
    int count = -1;
    for (bool highest : {false, true}) {
        CIrpEnv env;
        for (const CIrpParameter& parameter : protocol.parameters)
            env.Set(parameter.nName, highest ? parameter.nMax : parameter.nMin);
        CIrpRendered rendered;
        std::string error;
        if (!RenderIrp(protocol, env, rendered, error)) return 0;
        const std::vector<int>& part = repeatPart ? rendered.repeat : rendered.intro;
        // The frame's own gaps, however long measured, stay short of a frame
        // gap, and its closing gap, however short the match takes it, is one.
        const CIrpMatchPolicy& policy = compiled.policy;
        size_t i = 1;
        while (i < part.size() && part[i] + policy.Tolerance(part[i]) < kIrpFrameGapUs) i += 2;
        if (i >= part.size()) return 0;
        // A gap inside the one frame a part holds is no frame's last item:
        // the trailing rule, which may take it from half its length, is not
        // applied to it (XMP's 13.8 ms between its halves).
        const bool oneFrame = repeatPart || (compiled.shape.nPrefixItems == 0 && compiled.shape.nIntroCopies == 1);
        const double closing = part[i];
        const double least = oneFrame && i + 1 < part.size()
                                 ? closing - policy.Tolerance(closing)
                                 : std::min(policy.LeastTrailingUs(closing), closing - policy.Tolerance(closing));
        if (least < kIrpFrameGapUs) return 0;
        if (count >= 0 && count != static_cast<int>(i + 1)) return 0;
        count = static_cast<int>(i + 1);
    }
    return count;
}

// A frame walked from a start takes each measured duration for one item
// or more, and its closing gap, once it is expected at 20 ms or more, takes
// only a measured gap of kIrpFrameGapUs or more: the first of those after the
// start. So the frame takes at least the durations up to that gap and at
// most one per item: a frame whose items are too few cannot reach it. The
// bound holds for frames of plain durations and bitfields with a flash
// that must be measured (so the closing gap cannot pass for a frame's
// leading one), closed by a plain gap or extent; 0 otherwise.
int FrameReach(const CIrpProtocol& protocol, const CIrpCompiled& compiled, const CIrpStream* stream, size_t count,
               int bitspec)
{
    constexpr double kClosingUs = 20000; // a trailing gap this long takes only a frame gap
    const CIrpMatchPolicy& policy = compiled.policy;
    // Under a policy that lets such a gap be shorter than a frame gap, the bound does not hold.
    if (policy.LeastTrailingUs(kClosingUs) < kIrpFrameGapUs ||
        kClosingUs - policy.Tolerance(kClosingUs) < kIrpFrameGapUs || policy.dRelative >= 1)
        return 0;
    if (!stream || count == 0) return 0;
    // The most a measured duration may be for an expected one.
    const auto longest = [&](double us) { return us + policy.Tolerance(us); };
    size_t reach = 1; // the closing gap
    double elapsed = 0;
    bool measuredFlash = false;
    for (size_t i = 0; i + 1 < count; ++i) {
        const CIrpItem& item = stream->items[i];
        switch (item.kind) {
        case EIrpItem::Flash:
        case EIrpItem::Gap:
            if (item.dConstUs < 0) return 0;
            measuredFlash = measuredFlash || (item.kind == EIrpItem::Flash && item.dConstUs >= policy.dAbsorbedUs);
            ++reach;
            elapsed += longest(item.dConstUs);
            break;
        case EIrpItem::Assign: break;
        case EIrpItem::Bitfield: {
            const CIrpExpr& width = item.expr.args[1];
            if (bitspec < 0 || compiled.symbolUs[size_t(bitspec)].empty() || item.expr.bInfinite ||
                width.op != EIrpOp::Number || width.nValue < 0)
                return 0;
            const int k = protocol.bitspecs[size_t(bitspec)].nBitsPerSymbol;
            if (width.nValue % k != 0) return 0;
            size_t items = 0;
            double us = 0;
            for (const std::vector<double>& symbol : compiled.symbolUs[size_t(bitspec)]) {
                double symbolUs = 0;
                for (double part : symbol) symbolUs += longest(std::fabs(part));
                items = std::max(items, symbol.size());
                us = std::max(us, symbolUs);
            }
            reach += size_t(width.nValue / k) * items;
            elapsed += double(width.nValue / k) * us;
            break;
        }
        default: return 0;
        }
    }
    const CIrpItem& closing = stream->items[count - 1];
    if (closing.dConstUs < 0 || !measuredFlash) return 0;
    const double expected = closing.kind == EIrpItem::Extent ? closing.dConstUs - elapsed
                            : closing.kind == EIrpItem::Gap  ? closing.dConstUs
                                                             : 0;
    return expected >= kClosingUs && reach <= size_t(std::numeric_limits<int>::max()) ? static_cast<int>(reach) : 0;
}

// The number of a frame's layout: its durations in microseconds, its
// bitspec's symbols and where runs of bits come, written out and numbered
// once per process, so that equal layouts share a number; 0 where the frame
// holds anything else (a duration or width to evaluate, an assignment, a
// nested stream) or more than 64 bits.
std::uint64_t LayoutNumber(const CIrpProtocol& protocol, const CIrpCompiled& compiled, const CIrpStream* stream,
                           size_t count, int bitspec)
{
    if (!stream || count == 0 || bitspec < 0 || !compiled.bitspecIsPairs[size_t(bitspec)] ||
        protocol.bitspecs[size_t(bitspec)].nBitsPerSymbol != 1)
        return 0;
    std::string text;
    char number[40];
    // Walks are shared only under the same tolerances.
    const CIrpMatchPolicy& policy = compiled.policy;
    for (double rule : {policy.dRelative, policy.dAbsoluteUs, policy.dScoreOffsetUs, policy.dTrailingFraction,
                        policy.dTrailingUs, policy.dAbsorbedUs})
        text.append(number, size_t(std::snprintf(number, sizeof number, "%.17g ", rule)));
    for (const std::vector<double>& symbol : compiled.symbolUs[size_t(bitspec)])
        for (double us : symbol) text.append(number, size_t(std::snprintf(number, sizeof number, "%.17g ", us)));
    text += "|";
    long long bits = 0, run = 0;
    const auto endRun = [&] {
        if (run > 0) text.append(number, size_t(std::snprintf(number, sizeof number, "B%lld ", run)));
        run = 0;
    };
    for (size_t i = 0; i < count; ++i) {
        const CIrpItem& item = stream->items[i];
        if (item.kind == EIrpItem::Bitfield) {
            const CIrpExpr& width = item.expr.args[1];
            const CIrpExpr& shift = item.expr.args[2];
            if (item.expr.bInfinite || width.op != EIrpOp::Number || shift.op != EIrpOp::Number || width.nValue < 0 ||
                shift.nValue < 0 || shift.nValue + width.nValue > 63)
                return 0;
            run += width.nValue;
            bits += width.nValue;
            continue;
        }
        const char kind = item.kind == EIrpItem::Flash ? 'F' : item.kind == EIrpItem::Gap ? 'G' : 'E';
        if ((item.kind != EIrpItem::Flash && item.kind != EIrpItem::Gap && item.kind != EIrpItem::Extent) ||
            item.dConstUs < 0)
            return 0;
        endRun();
        text.append(number, size_t(std::snprintf(number, sizeof number, "%c%.17g ", kind, item.dConstUs)));
    }
    endRun();
    if (bits > 64) return 0;
    static std::mutex s_mutex;
    static std::map<std::string, std::uint64_t> s_numbers;
    const std::lock_guard<std::mutex> lock(s_mutex);
    return s_numbers.emplace(text, s_numbers.size() + 1).first->second;
}

} // namespace

CIrpCompiled CompileIrp(const CIrpProtocol& protocol, const CIrpMatchPolicy& policy)
{
    static std::atomic<std::uint64_t> s_serial{0};
    CIrpCompiled compiled;
    compiled.policy = policy;
    compiled.nSerial = ++s_serial;
    compiled.shape = ShapeOf(protocol);
    compiled.bDecodable = BitspecsReadable(protocol);
    FindWidthParameters(protocol, protocol.body, compiled.widthParameters);
    FindVariables(protocol, protocol.body, compiled.variables);
    for (const CIrpBitspec& bitspec : protocol.bitspecs)
        for (const CIrpStream& symbol : bitspec.symbols) FindVariables(protocol, symbol, compiled.variables);
    for (int p : compiled.widthParameters) {
        const CIrpParameter& parameter = protocol.parameters[size_t(p)];
        // An unranged parameter spans every value: its span would overflow.
        long long span = 0;
        if (!parameter.bRanged || __builtin_sub_overflow(parameter.nMax, parameter.nMin, &span) || span < 0 ||
            span >= kMaxCombinations || compiled.nWidthCombinations * (span + 1) > kMaxCombinations) {
            compiled.bDecodable = false;
            break;
        }
        compiled.nWidthCombinations *= span + 1;
    }
    const CIrpShape& parts = compiled.shape;
    compiled.bRepeatReopens = RepeatReopens(protocol, compiled.shape);
    compiled.bEndingReads = (parts.bRepeatInEnding && HoldsBitfield(*parts.pRepeat, 0, parts.pRepeat->items.size())) ||
                            (parts.pEnding && HoldsBitfield(*parts.pEnding, parts.nEndingFirst, parts.nEndingItems));
    for (const CIrpBitspec& bitspec : protocol.bitspecs) {
        std::vector<std::vector<double>> symbols;
        for (const CIrpStream& symbol : bitspec.symbols) {
            std::vector<double> us;
            if (!SymbolDurations(protocol, symbol, bitspec.nParent, 0, us)) {
                symbols.clear();
                break;
            }
            symbols.push_back(std::move(us));
        }
        // Pairs are chosen whole, flash and gap each within tolerance: none
        // of their durations may be short enough to be absorbed instead.
        bool pairs = !symbols.empty();
        for (const std::vector<double>& symbol : symbols)
            pairs = pairs && symbol.size() == 2 && symbol[0] >= policy.dAbsorbedUs && -symbol[1] >= policy.dAbsorbedUs;
        compiled.bitspecIsPairs.push_back(pairs);
        std::vector<CIrpPairSymbol> pairSymbols;
        for (const std::vector<double>& symbol : symbols) {
            if (!pairs) break;
            const double f = symbol[0], g = -symbol[1];
            pairSymbols.push_back(
                {f, g, policy.Tolerance(f), policy.Tolerance(g), f + policy.dScoreOffsetUs, g + policy.dScoreOffsetUs});
        }
        compiled.pairSymbols.push_back(std::move(pairSymbols));
        compiled.symbolUs.push_back(std::move(symbols));
    }
    const CIrpShape& shape = compiled.shape;
    const size_t repeatItems = shape.pRepeat ? shape.pRepeat->items.size() : 0;
    // The frame a match walks first: the prefix, or the repeated frame where there is none.
    const bool prefixFirst = shape.nPrefixItems > 0;
    const CIrpStream* first = prefixFirst ? shape.pPrefix : shape.pRepeat;
    const size_t firstItems = prefixFirst ? shape.nPrefixItems : repeatItems;
    const int firstBitspec = prefixFirst ? shape.nBitspec : shape.nRepeatBitspec;
    compiled.firstFlashes = FirstFlashes(protocol, compiled, first, firstItems, firstBitspec,
                                         prefixFirst ? shape.pRepeat : nullptr, shape.nRepeatBitspec);
    compiled.repeatFirstFlashes = FirstFlashes(protocol, compiled, shape.pRepeat, repeatItems, shape.nRepeatBitspec);
    compiled.repeatFrameEnd =
        FrameEndOf(protocol, compiled, shape.pRepeat, repeatItems, shape.nRepeatBitspec, nullptr, -1);
    // A prefix of assignments only (CanalSat's T=0) takes no duration: the
    // repeated frame starts the signal, its time from the same start.
    const bool assignsOnly =
        prefixFirst && std::all_of(shape.pPrefix->items.begin(), shape.pPrefix->items.begin() + long(firstItems),
                                   [](const CIrpItem& item) { return item.kind == EIrpItem::Assign; });
    // What follows the prefix is its next copy or the repeated frame.
    const bool once = shape.nPrefixCopies == 1;
    compiled.frameEnd = assignsOnly ? compiled.repeatFrameEnd
                                    : FrameEndOf(protocol, compiled, first, firstItems, firstBitspec,
                                                 prefixFirst ? (once ? shape.pRepeat : first) : nullptr,
                                                 once ? shape.nRepeatBitspec : firstBitspec);
    compiled.nFrameReach = FrameReach(protocol, compiled, first, firstItems, firstBitspec);
    compiled.nRepeatFrameReach = FrameReach(protocol, compiled, shape.pRepeat, repeatItems, shape.nRepeatBitspec);
    compiled.nFrameCount = FixedFrameCount(protocol, compiled, false);
    compiled.nRepeatFrameCount = FixedFrameCount(protocol, compiled, true);
    // (X)*: no intro, the first frame a match walks is the repeat part's.
    if (!prefixFirst && shape.nIntroCopies == 0) compiled.nFrameCount = compiled.nRepeatFrameCount;
    if (compiled.bDecodable) {
        compiled.nPrefixLayout = LayoutNumber(protocol, compiled, shape.pPrefix, shape.nPrefixItems, shape.nBitspec);
        compiled.nRepeatLayout = LayoutNumber(protocol, compiled, shape.pRepeat, repeatItems, shape.nRepeatBitspec);
    }
    compiled.bPrefixIsLeader = shape.pRepeat && shape.nPrefixItems > 0;
    for (size_t i = 0; i < shape.nPrefixItems; ++i) {
        const EIrpItem kind = shape.pPrefix->items[i].kind;
        if (kind != EIrpItem::Flash && kind != EIrpItem::Gap && kind != EIrpItem::Extent)
            compiled.bPrefixIsLeader = false;
    }
    return compiled;
}

} // namespace ircode
