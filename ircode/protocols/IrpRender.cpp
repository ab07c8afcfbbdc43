// Rendering walks the irstream tree once per part, emitting signed
// durations (flash positive, gap negative) and merging neighbours of one
// sign, as a transmitter would.
#include "ircode/protocols/IrpRender.h"

#include <cmath>

#include "ircode/protocols/IrpShape.h"

namespace {

// Checked in Emit against the list being filled, so the intro and the repeat may each hold this
// many durations.
constexpr size_t kMaxDurations = 20000;
constexpr double kLongestUs = 1e9;

// One renderer serves both parts of a signal. Assignments made while rendering the intro stay in
// m_env and are seen by the repeat, so the intro has to be rendered first. After a method returns
// false the renderer is not usable again, since the depth count is not unwound on every error
// path.
class CRenderer {
public:
    CRenderer(const CIrpProtocol& protocol, CIrpEnv& env) : m_protocol(protocol), m_env(env) {}

    // Renders the first count items. The start time is taken once per call, and Copies calls this
    // once per copy, so an extent measures from the start of its own copy and not from the first
    // one.
    bool Items(const CIrpStream& stream, size_t count, int bitspec, std::vector<double>& out, std::string& error)
    {
        const double start = m_dTime;
        for (size_t i = 0; i < count; ++i)
            if (!Item(stream.items[i], bitspec, start, out, error)) return false;
        return true;
    }

    bool Copies(const CIrpStream& stream, int copies, int bitspec, std::vector<double>& out, std::string& error)
    {
        for (int k = 0; k < copies; ++k)
            if (!Items(stream, stream.items.size(), bitspec, out, error)) return false;
        return true;
    }

    // Microseconds emitted so far, flashes and gaps alike. Extents use only differences of it.
    double m_dTime = 0;

private:
    const CIrpProtocol& m_protocol;
    CIrpEnv& m_env;
    int m_nDepth = 0;
    // Not reset between intro and repeat. It bounds the work even where items emit nothing, which
    // the limit on durations would not catch.
    long m_nSteps = 0;

    bool Emit(double us, std::vector<double>& out, std::string& error)
    {
        // Zero has no sign: without this test it would count as a gap and could split two flashes
        // that should merge.
        if (us == 0) return true;
        m_dTime += std::fabs(us);
        // With -500 last in the list, a new -300 makes it -800 and adds no entry. This keeps the
        // signs strictly alternating, which ToUs relies on when it drops them.
        if (!out.empty() && (out.back() > 0) == (us > 0)) {
            out.back() += us;
            if (std::fabs(out.back()) > kLongestUs) {
                error = "a duration would be longer than 1000 s";
                return false;
            }
            return true;
        }
        if (out.size() >= kMaxDurations) {
            error = "the signal would have more than " + std::to_string(kMaxDurations) + " durations";
            return false;
        }
        out.push_back(us);
        return true;
    }

    bool Item(const CIrpItem& item, int bitspec, double streamStart, std::vector<double>& out, std::string& error)
    {
        if (++m_nSteps > 2000000) {
            error = "the signal would be too long";
            return false;
        }
        switch (item.kind) {
        case EIrpItem::Flash:
        case EIrpItem::Gap:
        case EIrpItem::Extent: {
            double us = 0;
            if (!ItemDurationUs(m_protocol, item, m_env, us)) {
                error = "a duration cannot be evaluated";
                return false;
            }
            // An extent fills its stream up to a total length: with 108000 wanted and 67500
            // already emitted it becomes a gap of 40500. When the stream has already run longer,
            // it is 0 and Emit adds nothing.
            if (item.kind == EIrpItem::Extent) us = std::max(0.0, us - (m_dTime - streamStart));
            return Emit(item.kind == EIrpItem::Flash ? us : -us, out, error);
        }
        case EIrpItem::Assign: {
            long long value = 0;
            if (!EvaluateIrp(m_protocol, item.expr, m_env, value)) {
                error = "an assignment cannot be evaluated";
                return false;
            }
            // Later items, copies and bitfields see the new value. The environment is RenderIrp's
            // own copy, so its caller's values stay as they were.
            m_env.Set(item.nTarget, value);
            return true;
        }
        case EIrpItem::Stream: {
            const CIrpStream& inner = item.stream[0];
            if (++m_nDepth > 32) {
                error = "streams nested too deeply";
                return false;
            }
            // A nested repeating stream is rendered a fixed number of times, and at least once
            // even if its minimum is 0. A stream that does not repeat and has a count of 0 renders
            // nothing.
            const int copies = inner.bRepeats ? std::max(1, inner.nMinCopies) : inner.nMinCopies;
            // A stream without a bitspec of its own (negative index) inherits the enclosing one.
            const bool ok = Copies(inner, copies, inner.nBitspec >= 0 ? inner.nBitspec : bitspec, out, error);
            --m_nDepth;
            return ok;
        }
        case EIrpItem::Bitfield: return Bitfield(item.expr, bitspec, out, error);
        }
        return false;
    }

    // Cuts the field's value into groups of k bits and renders, for each group, the symbol stream
    // with that index.
    bool Bitfield(const CIrpExpr& field, int bitspec, std::vector<double>& out, std::string& error)
    {
        long long value = 0, width = 0;
        // The upper limit of 63 keeps each shift below the width of long long. A width of 0 is
        // accepted and emits nothing.
        if (!EvaluateIrp(m_protocol, field, m_env, value) || !EvaluateIrp(m_protocol, field.args[1], m_env, width) ||
            width < 0 || width > 63) {
            error = "a bitfield cannot be evaluated";
            return false;
        }
        if (bitspec < 0) {
            error = "a bitfield has no bitspec";
            return false;
        }
        const CIrpBitspec& symbols = m_protocol.bitspecs[size_t(bitspec)];
        const int k = symbols.nBitsPerSymbol;
        if (width % k != 0) {
            error = "a bitfield's width is not a multiple of the bitspec's " + std::to_string(k) + " bits";
            return false;
        }
        const long long mask = (1LL << k) - 1;
        for (long long i = 0; i < width; i += k) {
            // With width 8, k = 2 and value 0xB4 (10 11 01 00), the shifts are 6, 4, 2, 0 when
            // bMsb is set, giving symbols 2, 3, 1, 0. Otherwise they are 0, 2, 4, 6, giving 0, 1,
            // 3, 2.
            const long long shift = m_protocol.bMsb ? width - k - i : i;
            const CIrpStream& symbol = symbols.symbols[size_t((value >> shift) & mask)];
            // A symbol may itself hold a bitfield that uses the same bitspec, so symbols count
            // towards the same depth limit as nested streams.
            if (++m_nDepth > 32) {
                error = "streams nested too deeply";
                return false;
            }
            const bool ok = Items(symbol, symbol.items.size(), bitspec, out, error);
            --m_nDepth;
            if (!ok) return false;
        }
        return true;
    }
};

// Whole microseconds, at least 1; a part starts with a flash.
std::vector<int> ToUs(const std::vector<double>& signedUs)
{
    std::vector<int> us;
    us.reserve(signedUs.size());
    // lround rounds halves away from zero, so -562.5 becomes 563, while 0.3 is raised to 1.
    for (double value : signedUs) us.push_back(std::max(1, static_cast<int>(std::lround(std::fabs(value)))));
    return us;
}

} // namespace

bool RenderIrp(const CIrpProtocol& protocol, CIrpEnv env, CIrpRendered& out, std::string& error)
{
    const CIrpShape shape = ShapeOf(protocol);
    CRenderer renderer(protocol, env);
    std::vector<double> intro, repeat;
    for (int copy = 0; copy < shape.nPrefixCopies; ++copy)
        if (!renderer.Items(*shape.pPrefix, shape.nPrefixItems, shape.nBitspec, intro, error)) return false;
    // The intro takes its copies of the repeated stream right after the prefix, in the same list,
    // so durations of one sign merge across the border. The repeat gets a list of its own with
    // exactly one copy.
    if (shape.pRepeat) {
        // A remote sends the repeated frame at least once.
        const int introCopies = shape.nPrefixItems == 0 && shape.nIntroCopies == 0 ? 1 : shape.nIntroCopies;
        if (!renderer.Copies(*shape.pRepeat, introCopies, shape.nRepeatBitspec, intro, error)) return false;
        renderer.m_dTime = 0;
        if (!renderer.Copies(*shape.pRepeat, 1, shape.nRepeatBitspec, repeat, error)) return false;
    }
    // A leading gap is silence before the signal; the repeat's belongs to the
    // gap that ends whatever precedes it, the intro or the repeat itself.
    while (!intro.empty() && intro.front() < 0) intro.erase(intro.begin());
    // For a repeat of -1000, 500, -2000 the lead of -1000 moves to the end, giving 500, -3000. An
    // intro ending in -4000 then ends in -5000, so the pause before the first repeat keeps its
    // length.
    if (!repeat.empty() && repeat.front() < 0) {
        const double lead = repeat.front();
        repeat.erase(repeat.begin());
        if (!repeat.empty() && repeat.back() < 0) repeat.back() += lead;
        if (!intro.empty() && intro.back() < 0) intro.back() += lead;
    }
    // A repeated part must end with a gap before it starts again.
    if (!repeat.empty() && repeat.back() > 0) repeat.push_back(-20000);
    if (intro.empty() && repeat.empty()) {
        error = "the protocol renders no durations";
        return false;
    }
    // Written only once everything has succeeded, so out is unchanged on failure.
    out.intro = ToUs(intro);
    out.repeat = ToUs(repeat);
    return true;
}
