// Rendering walks the irstream tree once per part (intro, repeat, ending),
// emitting signed durations (flash positive, gap negative) and merging
// neighbours of one sign, as a transmitter would.
#include "ircode/protocols/IrpRender.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "ircode/protocols/IrpShape.h"

namespace ircode {

namespace {

constexpr size_t kMaxDurations = 20000;
constexpr double kLongestUs = 1e9;
constexpr int kMaxNesting = 32;

// Which alternative of a variation each part sends.
enum class EPart : size_t { Intro = 0, Repeat = 1, Ending = 2 };

// Consecutive bitfields are one run of bits, cut into symbols of the
// bitspec's width: T:1,F:8,D:7 under a 2-bit bitspec is 8 symbols.
struct CBitRun {
    long long nSymbol = 0; // the bits of the symbol being filled
    int nBits = 0;         // how many it has
    long long nRunBits = 0;
    int nColumn = -1; // where the run started
};

class CRenderer {
public:
    CRenderer(const CIrpProtocol& protocol, CIrpEnv& env) : m_protocol(protocol), m_env(env) {}

    // Starts a part: its own time base and its alternatives.
    void Begin(EPart part)
    {
        m_ePart = part;
        m_dTime = 0;
    }

    bool Items(const CIrpStream& stream, size_t first, size_t count, int bitspec, std::vector<double>& out,
               std::string& error)
    {
        double start = m_dTime;
        const size_t mark = out.size();
        const double back = mark > 0 ? out.back() : 0;
        const double time = m_dTime;
        CBitRun run;
        for (size_t i = first; i < first + count; ++i) {
            const CIrpItem& item = stream.items[i];
            if (!Item(item, bitspec, start, run, out, error)) {
                if (m_nErrorColumn < 0) m_nErrorColumn = item.nColumn;
                return false;
            }
            if (m_bDropStream) {
                // A variation without an alternative for this part: the stream
                // is not sent in it, so what it emitted so far is taken back.
                m_bDropStream = false;
                out.resize(mark);
                if (mark > 0) out.back() = back;
                m_dTime = time;
                return true;
            }
        }
        return EndRun(run, bitspec, error);
    }

    bool Copies(const CIrpStream& stream, int copies, int bitspec, std::vector<double>& out, std::string& error)
    {
        for (int k = 0; k < copies; ++k)
            if (!Items(stream, 0, stream.items.size(), bitspec, out, error)) return false;
        return true;
    }

    int m_nErrorColumn = -1; // the item a failure was found at

private:
    const CIrpProtocol& m_protocol;
    CIrpEnv& m_env;
    EPart m_ePart = EPart::Intro;
    double m_dTime = 0;
    bool m_bDropStream = false;
    int m_nDepth = 0;
    // Not reset between intro and repeat. It bounds the work even where items emit nothing, which
    // the limit on durations would not catch.
    long m_nSteps = 0;

    struct CNesting {
        int& depth;
        explicit CNesting(int& d) : depth(d) { ++depth; }
        ~CNesting() { --depth; }
    };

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

    bool EndRun(CBitRun& run, int bitspec, std::string& error)
    {
        if (run.nBits != 0) {
            m_nErrorColumn = run.nColumn;
            error = "bitfields of " + std::to_string(run.nRunBits) + " bits in a row do not fill whole symbols of " +
                    std::to_string(m_protocol.bitspecs[size_t(bitspec)].nBitsPerSymbol) + " bits";
            return false;
        }
        run = CBitRun{};
        return true;
    }

    // start: where extents are measured from, the start of the enclosing
    // stream or the end of the last extent in it, whichever is later.
    bool Item(const CIrpItem& item, int bitspec, double& start, CBitRun& run, std::vector<double>& out,
              std::string& error)
    {
        if (++m_nSteps > 2000000) {
            error = "the signal would be too long";
            return false;
        }
        if (item.kind != EIrpItem::Bitfield && item.kind != EIrpItem::Assign && !EndRun(run, bitspec, error))
            return false;
        switch (item.kind) {
        case EIrpItem::Flash:
        case EIrpItem::Gap:
        case EIrpItem::Extent: {
            double us = 0;
            if (!ItemDurationUs(m_protocol, item, m_env, us)) {
                error = "a duration cannot be evaluated";
                return false;
            }
            if (item.kind == EIrpItem::Extent) us = std::max(0.0, us - (m_dTime - start));
            if (!Emit(item.kind == EIrpItem::Flash ? us : -us, out, error)) return false;
            if (item.kind == EIrpItem::Extent) start = m_dTime;
            return true;
        }
        case EIrpItem::Assign: {
            long long value = 0;
            if (!EvaluateIrp(m_protocol, item.expr, m_env, value)) {
                error = "an assignment cannot be evaluated";
                return false;
            }
            m_env.Set(item.nTarget, value);
            return true;
        }
        case EIrpItem::Stream: {
            const CIrpStream& inner = item.stream[0];
            const CNesting nesting(m_nDepth);
            if (m_nDepth > kMaxNesting) {
                error = "streams nested too deeply";
                return false;
            }
            const int copies = inner.bRepeats ? std::max(1, inner.nMinCopies) : inner.nMinCopies;
            return Copies(inner, copies, inner.nBitspec >= 0 ? inner.nBitspec : bitspec, out, error);
        }
        case EIrpItem::Variation: {
            const size_t alternative = static_cast<size_t>(m_ePart);
            if (alternative >= item.stream.size() || item.stream[alternative].items.empty()) {
                m_bDropStream = true;
                return true;
            }
            // The alternative's items belong to the enclosing stream.
            for (const CIrpItem& inner : item.stream[alternative].items) {
                if (!Item(inner, bitspec, start, run, out, error)) return false;
                if (m_bDropStream) return true;
            }
            return true;
        }
        case EIrpItem::Bitfield: return Bitfield(item, bitspec, run, out, error);
        }
        return false;
    }

    bool Bitfield(const CIrpItem& item, int bitspec, CBitRun& run, std::vector<double>& out, std::string& error)
    {
        const CIrpExpr& field = item.expr;
        long long value = 0, width = 0;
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
        if (run.nRunBits == 0) run.nColumn = item.nColumn;
        run.nRunBits += width;
        for (long long i = 0; i < width; ++i) {
            const long long bit = (value >> (m_protocol.bMsb ? width - 1 - i : i)) & 1;
            run.nSymbol = m_protocol.bMsb ? (run.nSymbol << 1) | bit : run.nSymbol | (bit << run.nBits);
            if (++run.nBits < k) continue;
            // A symbol's own bitfields go through the bitspec it was written under.
            const CIrpStream& symbol = symbols.symbols[size_t(run.nSymbol)];
            run.nSymbol = 0;
            run.nBits = 0;
            const CNesting nesting(m_nDepth);
            if (m_nDepth > kMaxNesting) {
                error = "streams nested too deeply";
                return false;
            }
            if (!Items(symbol, 0, symbol.items.size(), symbols.nParent, out, error)) return false;
        }
        return true;
    }
};

// Whole microseconds, at least 1.
std::vector<int> ToUs(const std::vector<double>& signedUs)
{
    std::vector<int> us;
    us.reserve(signedUs.size());
    // lround rounds halves away from zero, so -562.5 becomes 563, while 0.3 is raised to 1.
    for (double value : signedUs) us.push_back(std::max(1, static_cast<int>(std::lround(std::fabs(value)))));
    return us;
}

void DropLeadingGaps(std::vector<double>& part)
{
    size_t gaps = 0;
    while (gaps < part.size() && part[gaps] < 0) ++gaps;
    part.erase(part.begin(), part.begin() + static_cast<std::ptrdiff_t>(gaps));
}

bool Render(const CIrpProtocol& protocol, CIrpEnv env, CIrpRendered& out, std::string& error, int& column)
{
    const CIrpShape shape = ShapeOf(protocol);
    CRenderer renderer(protocol, env);
    std::vector<double> intro, repeat, ending;
    const auto fail = [&] {
        column = renderer.m_nErrorColumn;
        return false;
    };
    renderer.Begin(EPart::Intro);
    for (int copy = 0; copy < shape.nPrefixCopies; ++copy)
        if (!renderer.Items(*shape.pPrefix, 0, shape.nPrefixItems, shape.nBitspec, intro, error)) return fail();
    if (shape.pRepeat) {
        if (!renderer.Copies(*shape.pRepeat, shape.nIntroCopies, shape.nRepeatBitspec, intro, error)) return fail();
        renderer.Begin(EPart::Repeat);
        if (!renderer.Copies(*shape.pRepeat, 1, shape.nRepeatBitspec, repeat, error)) return fail();
        renderer.Begin(EPart::Ending);
        if (shape.bRepeatInEnding && !renderer.Copies(*shape.pRepeat, 1, shape.nRepeatBitspec, ending, error))
            return fail();
        if (shape.pEnding && !renderer.Items(*shape.pEnding, shape.nEndingFirst, shape.nEndingItems,
                                             shape.nEndingBitspec, ending, error))
            return fail();
    }
    // A leading gap is silence before the signal; the repeat's belongs to the
    // gap that ends whatever precedes it, the intro or the repeat itself. The
    // ending's would lengthen the last repeat's gap, which the repeat part
    // cannot say, and is silence anyway.
    DropLeadingGaps(intro);
    DropLeadingGaps(ending);
    if (!repeat.empty() && repeat.front() < 0) {
        const double lead = repeat.front();
        repeat.erase(repeat.begin());
        if (!repeat.empty() && repeat.back() < 0) repeat.back() += lead;
        if (!intro.empty() && intro.back() < 0) intro.back() += lead;
    }
    // A repeated part must end with a gap before it starts again.
    if (!repeat.empty() && repeat.back() > 0) repeat.push_back(-20000);
    out.intro = ToUs(intro);
    out.repeat = ToUs(repeat);
    out.ending = ToUs(ending);
    return true;
}

} // namespace

bool RenderIrp(const CIrpProtocol& protocol, CIrpEnv env, CIrpRendered& out, std::string& error)
{
    int column = 0;
    if (!Render(protocol, env, out, error, column)) return false;
    // Not a fault of the definition: bitfields of width 0 may be all it sends.
    if (out.intro.empty() && out.repeat.empty() && out.ending.empty()) {
        error = "the protocol renders no durations";
        return false;
    }
    return true;
}

bool CheckIrpRenders(const CIrpProtocol& protocol, std::string& error, int& column)
{
    for (const bool atMaximum : {false, true}) {
        CIrpEnv env;
        // A parameter without a range has no bound to try but its least.
        for (const CIrpParameter& parameter : protocol.parameters)
            if (!parameter.bHasDefault)
                env.Set(parameter.nName, atMaximum && parameter.bRanged ? parameter.nMax : parameter.nMin);
        for (const CIrpParameter& parameter : protocol.parameters) {
            if (!parameter.bHasDefault) continue;
            long long value = 0;
            const bool worked = EvaluateIrp(protocol, parameter.defaultValue, env, value) && value >= parameter.nMin &&
                                value <= parameter.nMax;
            env.Set(parameter.nName, worked ? value : atMaximum ? parameter.nMax : parameter.nMin);
        }
        CIrpRendered rendered;
        std::string reason;
        int at = 0;
        if (!Render(protocol, env, rendered, reason, at)) {
            error = "cannot be sent with its parameters at their " + std::string(atMaximum ? "maximum" : "minimum") +
                    ": " + reason;
            column = std::max(0, at);
            return false;
        }
    }
    return true;
}

} // namespace ircode
