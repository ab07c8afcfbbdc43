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

namespace {

// Fixed frames' own gaps keep clear of the band around kIrpFrameGapUs.
constexpr int kBandLowUs = 5000, kBandHighUs = 15000;

bool BitspecsHoldDurations(const CIrpProtocol& protocol)
{
    for (const CIrpBitspec& symbols : protocol.bitspecs)
        for (const CIrpStream& symbol : symbols.symbols)
            for (const CIrpItem& item : symbol.items)
                if (item.kind != EIrpItem::Flash && item.kind != EIrpItem::Gap && item.kind != EIrpItem::Extent)
                    return false;
    return true;
}

// The durations of a pulse-distance protocol's first frame up to its frame
// gap (the intro's, or the repeat part's), the same whatever the values:
// checked at the lowest and at the highest; 0 when not fixed or not clear
// of the counting band.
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
        size_t i = 1;
        while (i < part.size() && part[i] < kBandLowUs) i += 2;
        if (i >= part.size() || part[i] < kBandHighUs) return 0;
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
    compiled.bDecodable = BitspecsHoldDurations(protocol) && !compiled.shape.bVariations;
    for (const CIrpBitspec& bitspec : protocol.bitspecs) {
        std::vector<std::vector<double>> symbols;
        for (const CIrpStream& symbol : bitspec.symbols) {
            std::vector<double> us;
            for (const CIrpItem& item : symbol.items) {
                double value = 0;
                if (!item.bNumber || item.kind == EIrpItem::Extent || !ItemDurationUs(protocol, item, CIrpEnv{}, value))
                    break;
                us.push_back(item.kind == EIrpItem::Flash ? value : -value);
            }
            if (us.size() != symbol.items.size()) {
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
    compiled.repeatFirstFlashes =
        FrameStartFlashes(protocol, compiled, shape.pRepeat, repeatItems, shape.nRepeatBitspec, true);
    compiled.repeatFrameEnd =
        FrameEndOf(protocol, compiled, shape.pRepeat, repeatItems, shape.nRepeatBitspec, nullptr, -1);
    // A prefix of assignments only (CanalSat's T=0) takes no duration: the
    // repeated frame starts the signal, its time from the same start.
    const bool assignsOnly =
        prefixFirst && std::all_of(shape.pPrefix->items.begin(), shape.pPrefix->items.begin() + long(firstItems),
                                   [](const CIrpItem& item) { return item.kind == EIrpItem::Assign; });
    if (assignsOnly) {
        compiled.firstFlashes = compiled.repeatFirstFlashes;
        compiled.frameEnd = compiled.repeatFrameEnd;
    } else {
        compiled.firstFlashes = FrameStartFlashes(protocol, compiled, first, firstItems, firstBitspec, true);
        // What follows the prefix is its next copy or the repeated frame.
        const bool once = shape.nPrefixCopies == 1;
        compiled.frameEnd = FrameEndOf(protocol, compiled, first, firstItems, firstBitspec,
                                       prefixFirst ? (once ? shape.pRepeat : first) : nullptr,
                                       once ? shape.nRepeatBitspec : firstBitspec);
    }
    compiled.nFrameReach = FrameReach(protocol, compiled, first, firstItems, firstBitspec);
    compiled.nRepeatFrameReach = FrameReach(protocol, compiled, shape.pRepeat, repeatItems, shape.nRepeatBitspec);
    compiled.nFrameCount = FixedFrameCount(protocol, compiled, false);
    compiled.nRepeatFrameCount = FixedFrameCount(protocol, compiled, true);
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
