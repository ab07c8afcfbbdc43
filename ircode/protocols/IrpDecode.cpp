// Matching walks the irstream tree like the renderer but consumes input: a
// cursor into the durations that may take part of one (biphase halves that
// a receiver sees merged), tries every bitspec alternative and keeps the
// closest, and checks parameter bits that appear twice (a complement, a
// repeat frame) against each other.
#include "ircode/protocols/IrpDecode.h"

#include "ircode/protocols/IrpRender.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <mutex>
#include <string>

namespace {

constexpr int kGlitchUs = 100;    // shorter pieces are receiver noise
constexpr int kFillerUs = 65535;  // a receiver's "too long to count"
constexpr int kLongGapUs = 4000;  // a frame may start after such a gap
constexpr int kJoinGapUs = 20000; // put between parts that would join two flashes: ends any frame
constexpr size_t kMaxStarts = 24;
// Frames of fixed length are counted to the first gap this long; their own
// gaps keep clear of the band around it.
constexpr int kFrameGapUs = 10000;
constexpr int kBandLowUs = 5000, kBandHighUs = 15000;
constexpr long kMaxSteps = 200000;    // streams entered per match
constexpr int kLongestUs = 100000000; // merged pieces stop growing at 100 s

// Set bits, counted inline: without a processor flag the compiler's own
// count is a call into its support library, made once per bitfield.
int CountBits(std::uint64_t x)
{
    x -= (x >> 1) & 0x5555555555555555ULL;
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<int>((x * 0x0101010101010101ULL) >> 56);
}

long long Mask(long long width) { return width >= 63 ? -1 : (1LL << width) - 1; }

long long Reverse(long long value, long long width)
{
    long long result = 0;
    for (long long i = 0; i < width; ++i)
        if ((value >> i) & 1) result |= 1LL << (width - 1 - i);
    return result;
}

// The values a frame may change, kept to undo a frame that does not fit:
// only the protocol's own names are copied.
struct CEnvSnapshot {
    std::array<long long, kMaxIrpNames> values;
    std::array<std::uint64_t, kMaxIrpNames> known;
    size_t n = 0;
    void Save(const CIrpEnv& env, size_t names)
    {
        n = names;
        std::copy_n(env.values.begin(), n, values.begin());
        std::copy_n(env.known.begin(), n, known.begin());
    }
    void Restore(CIrpEnv& env) const
    {
        std::copy_n(values.begin(), n, env.values.begin());
        std::copy_n(known.begin(), n, env.known.begin());
    }
};

struct CDeferred {
    const CIrpExpr* field;
    long long value;
    long long width;
};

class CMatcher {
public:
    CMatcher(const CIrpProtocol& protocol, const CIrpCompiled& compiled, const CIrpInput& input, CIrpEnv& env)
        : m_protocol(protocol), m_compiled(compiled), m_input(input), m_d(input.durations), m_env(env)
    {
    }

    bool Items(const CIrpStream& stream, size_t count, int bitspec, CIrpCursor& c, bool frame)
    {
        // A user's definition may nest copies deeply: its match is bounded.
        if (++m_nDepth > 32 || ++m_nSteps > kMaxSteps) return Leave(false);
        const double start = c.time;
        for (size_t i = 0; i < count; ++i) {
            const CIrpItem& item = stream.items[i];
            const bool trailing = frame && i + 1 == count;
            if (!Item(item, bitspec, start, c, trailing)) return Leave(false);
        }
        return Leave(true);
    }

    // Resolves what the frame left open: defaults, checks on expressions,
    // ranges. Called once, after the first frame. The outcome depends on
    // the values read alone: a frame the same as the last one of this
    // protocol on this thread takes the last outcome.
    bool Finish(CIrpDecoded& decoded)
    {
        CIrpFinishMemo& memo = m_input.finishMemo[m_compiled.nSerial % m_input.finishMemo.size()];
        const size_t names = m_protocol.names.size();
        const bool memorable = m_nDeferred == 0; // deferred checks are not among the values compared
        const bool same = memorable && memo.nSerial == m_compiled.nSerial &&
                          std::equal(m_env.values.begin(), m_env.values.begin() + names, memo.valuesIn.begin()) &&
                          std::equal(m_env.known.begin(), m_env.known.begin() + names, memo.knownIn.begin());
        if (same) {
            std::copy_n(memo.valuesOut.begin(), names, m_env.values.begin());
            std::copy_n(memo.knownOut.begin(), names, m_env.known.begin());
            decoded.defaulted = memo.defaulted;
            m_nChecked += memo.nChecked;
            return memo.bResult;
        }
        if (memorable) {
            memo.nSerial = m_compiled.nSerial;
            std::copy_n(m_env.values.begin(), names, memo.valuesIn.begin());
            std::copy_n(m_env.known.begin(), names, memo.knownIn.begin());
        }
        const int checked = m_nChecked;
        const bool result = Settle(decoded);
        if (memorable) {
            std::copy_n(m_env.values.begin(), names, memo.valuesOut.begin());
            std::copy_n(m_env.known.begin(), names, memo.knownOut.begin());
            memo.defaulted = decoded.defaulted;
            memo.nChecked = m_nChecked - checked;
            memo.bResult = result;
        }
        return result;
    }

    // Finish worked out: defaults settled in rounds, checks, ranges.
    bool Settle(CIrpDecoded& decoded)
    {
        const size_t n = m_protocol.parameters.size();
        std::array<std::uint64_t, kMaxIrpNames> decodedBits{};
        for (size_t p = 0; p < n; ++p) {
            const int name = m_protocol.parameters[p].nName;
            decodedBits[p] = m_env.known[size_t(name)];
            if (decodedBits[p] != 0 && !m_env.IsSet(name)) m_env.Set(name, m_env.values[size_t(name)]);
        }
        // Defaults may refer to one another: settle them in rounds.
        for (size_t round = 0; round <= n; ++round) {
            bool progress = false;
            for (size_t p = 0; p < n; ++p) {
                const CIrpParameter& parameter = m_protocol.parameters[p];
                if (m_env.IsSet(parameter.nName) || !parameter.bHasDefault) continue;
                long long value = 0;
                if (EvaluateIrp(m_protocol, parameter.defaultValue, m_env, value)) {
                    m_env.Set(parameter.nName, value);
                    progress = true;
                }
            }
            if (!progress) break;
        }
        decoded.defaulted.fill(false);
        for (size_t p = 0; p < n; ++p) {
            const CIrpParameter& parameter = m_protocol.parameters[p];
            if (!m_env.IsSet(parameter.nName)) m_env.Set(parameter.nName, 0);
            if (parameter.bHasDefault && decodedBits[p] != 0) {
                long long value = 0;
                if (EvaluateIrp(m_protocol, parameter.defaultValue, m_env, value) &&
                    value == m_env.values[size_t(parameter.nName)]) {
                    decoded.defaulted[p] = true;
                    m_nChecked += CountBits(decodedBits[p]);
                }
            } else if (decodedBits[p] == 0) {
                decoded.defaulted[p] = parameter.bHasDefault;
            }
        }
        if (!CheckDeferred()) return false;
        for (const CIrpParameter& parameter : m_protocol.parameters) {
            const long long value = m_env.values[size_t(parameter.nName)];
            if (value < parameter.nMin || value > parameter.nMax) return false;
        }
        return true;
    }

    bool CheckDeferred()
    {
        for (size_t i = 0; i < m_nDeferred; ++i) {
            long long value = 0;
            if (!EvaluateIrp(m_protocol, *m_deferred[i].field, m_env, value) || value != m_deferred[i].value)
                return false;
            m_nChecked += static_cast<int>(m_deferred[i].width);
        }
        m_nDeferred = 0;
        return true;
    }

    int m_nChecked = 0;
    bool m_bAnyBits = false; // a bitfield was read

    // A frame from a fresh cursor at its start: walked, or taken from the
    // walk a protocol of the same layout made there. Bits are assigned in
    // the walk's order either way, and the cursor ends where it did.
    bool FirstFrame(const CIrpStream& stream, size_t count, int bitspec, std::uint64_t layout, CIrpCursor& c)
    {
        if (layout == 0) return Items(stream, count, bitspec, c, true);
        for (size_t i = 0; i < m_input.nWalks; ++i) {
            const CIrpWalk& walk = m_input.walks[i];
            if (walk.nLayout != layout || walk.nStart != c.index) continue;
            if (!walk.bOk) return false;
            ++m_nSteps;
            c = walk.end;
            return Replay(stream, count, walk.nBits);
        }
        const size_t start = c.index;
        m_bRecording = true;
        m_nRecorded = 0;
        m_nRecordedBits = 0;
        m_bRefused = false;
        const bool ok = Items(stream, count, bitspec, c, true);
        m_bRecording = false;
        // A field that refused its bits stopped the walk where another
        // protocol's fields might not have: nothing is kept.
        if (m_bRefused) return ok;
        if (m_input.nWalks == m_input.walks.size()) m_input.walks.emplace_back();
        CIrpWalk& walk = m_input.walks[m_input.nWalks++];
        walk = {layout, start, ok, c, m_nRecorded};
        return ok;
    }

private:
    const CIrpProtocol& m_protocol;
    const CIrpCompiled& m_compiled;
    const CIrpInput& m_input;
    const std::vector<int>& m_d;
    CIrpEnv& m_env;
    int m_nDepth = 0;
    long m_nSteps = 0;
    std::array<CDeferred, 16> m_deferred; // the first m_nDeferred are set
    std::array<std::pair<int, size_t>, 4> m_choices{{{-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}}}; // bitspec, its choices
    size_t m_nDeferred = 0;
    bool m_bRecording = false;     // FirstFrame is keeping the bits read
    bool m_bRefused = false;       // a field refused the bits read while recording
    std::uint64_t m_nRecorded = 0; // the bits read while recording, the first symbol lowest
    long long m_nRecordedBits = 0;

    // The bitfields of a plain frame given the bits its walk read.
    bool Replay(const CIrpStream& stream, size_t count, std::uint64_t bits)
    {
        long long at = 0;
        for (size_t i = 0; i < count; ++i) {
            const CIrpItem& item = stream.items[i];
            if (item.kind != EIrpItem::Bitfield) continue;
            const long long width = item.expr.args[1].nValue, shift = item.expr.args[2].nValue;
            const long long read =
                at < 64 ? static_cast<long long>((bits >> at) & static_cast<std::uint64_t>(Mask(width))) : 0;
            at += width;
            if (!Assign(item.expr, m_protocol.bMsb ? Reverse(read, width) : read, width, shift)) return false;
        }
        return true;
    }

    // The closest pulse-distance symbol to one flash and gap, within tolerance; -1 when none.
    static int ClosestPair(const std::vector<CIrpPairSymbol>& symbols, double flash, double gap, double& bestError)
    {
        int best = -1;
        for (size_t a = 0; a < symbols.size(); ++a) {
            const CIrpPairSymbol& symbol = symbols[a];
            const double ef = std::fabs(flash - symbol.dFlashUs), eg = std::fabs(gap - symbol.dGapUs);
            if (ef > symbol.dFlashTol || eg > symbol.dGapTol) continue;
            const double error = ef / symbol.dFlashScale + eg / symbol.dGapScale;
            if (best < 0 || error < bestError) {
                best = static_cast<int>(a);
                bestError = error;
            }
        }
        return best;
    }

    // The signal's bit choices for this timing; the choice depends on the
    // timing and the two durations only, so equal timings share one table.
    CIrpBitChoices& Choices(const std::vector<CIrpPairSymbol>& symbols,
                            const std::vector<std::vector<double>>& fast) const
    {
        for (size_t i = 0; i < m_input.nBitChoices; ++i) {
            CIrpBitChoices& choices = m_input.bitChoices[i];
            bool same = choices.symbolsUs.size() == 2 * symbols.size();
            for (size_t a = 0; same && a < symbols.size(); ++a)
                same = choices.symbolsUs[2 * a] == fast[a][0] && choices.symbolsUs[2 * a + 1] == fast[a][1];
            if (same) return choices;
        }
        if (m_input.nBitChoices == m_input.bitChoices.size()) m_input.bitChoices.emplace_back();
        CIrpBitChoices& choices = m_input.bitChoices[m_input.nBitChoices++];
        choices.symbolsUs.clear();
        for (const std::vector<double>& symbol : fast)
            choices.symbolsUs.insert(choices.symbolsUs.end(), symbol.begin(), symbol.end());
        // Durations alternate from a flash: pairs start at even indices.
        choices.best.assign(m_d.size() / 2, -2);
        choices.error.resize(m_d.size() / 2);
        return choices;
    }

    // A bitfield's width or shift: nearly always a number.
    bool Value(const CIrpExpr& expr, long long& value) const
    {
        if (expr.op == EIrpOp::Number) {
            value = expr.nValue;
            return true;
        }
        return EvaluateIrp(m_protocol, expr, m_env, value);
    }

    bool Leave(bool result)
    {
        --m_nDepth;
        return result;
    }

    void Score(CIrpCursor& c, double measured, double expected) const
    {
        c.error += m_compiled.policy.Score(measured, expected);
        ++c.count;
    }

    bool Duration(CIrpCursor& c, bool flash, double expected, bool trailing)
    {
        if (expected <= 0) return true;
        if (c.index >= m_d.size()) {
            // A capture may stop before the final gap; never before a flash.
            if (flash) return false;
            c.time += expected;
            return true;
        }
        const int value = m_d[c.index];
        if ((value > 0) != flash) {
            // A frame's leading gap is the end of whatever came before it; a
            // piece shorter than the tolerance went into its neighbour.
            if (c.consumed == 0 && ((!flash && c.bFrameStart) || expected < m_compiled.policy.dAbsorbedUs)) {
                c.time += expected;
                return true;
            }
            return false;
        }
        c.bFrameStart = false;
        const double remaining = std::abs(value) - c.consumed;
        if (!flash && trailing && m_compiled.policy.TakesTrailing(remaining, expected)) {
            Score(c, std::min(remaining, expected), expected);
            c.time += remaining;
            ++c.index;
            c.consumed = 0;
            return true;
        }
        if (m_compiled.policy.Fits(remaining, expected)) {
            Score(c, remaining, expected);
            c.time += remaining;
            ++c.index;
            c.consumed = 0;
            return true;
        }
        if (remaining > expected) {
            // Part of a longer duration: the next item must be of its sign.
            c.consumed += expected;
            c.time += expected;
            return true;
        }
        return false;
    }

    bool Item(const CIrpItem& item, int bitspec, double streamStart, CIrpCursor& c, bool trailing)
    {
        switch (item.kind) {
        case EIrpItem::Flash:
        case EIrpItem::Gap: {
            double us = item.dConstUs;
            if (us < 0 && !ItemDurationUs(m_protocol, item, m_env, us)) return false;
            return Duration(c, item.kind == EIrpItem::Flash, us, trailing);
        }
        case EIrpItem::Extent: {
            double us = item.dConstUs;
            if (us < 0 && !ItemDurationUs(m_protocol, item, m_env, us)) return false;
            return Duration(c, false, std::max(1.0, us - (c.time - streamStart)), true);
        }
        case EIrpItem::Assign: {
            long long value = 0;
            if (EvaluateIrp(m_protocol, item.expr, m_env, value) && m_protocol.parameterOf[size_t(item.nTarget)] < 0)
                m_env.Set(item.nTarget, value);
            return true;
        }
        case EIrpItem::Stream: {
            const CIrpStream& inner = item.stream[0];
            const int copies = inner.bRepeats ? std::max(1, inner.nMinCopies) : inner.nMinCopies;
            for (int k = 0; k < copies; ++k)
                if (!Items(inner, inner.items.size(), inner.nBitspec >= 0 ? inner.nBitspec : bitspec, c, false))
                    return false;
            return true;
        }
        case EIrpItem::Bitfield: return Bitfield(item.expr, bitspec, c);
        case EIrpItem::Variation: return false; // not decoded yet
        }
        return false;
    }

    bool Bitfield(const CIrpExpr& field, int bitspec, CIrpCursor& c)
    {
        long long width = 0, shift = 0;
        if (bitspec < 0 || !Value(field.args[1], width) || !Value(field.args[2], shift) || width < 0 || width > 63 ||
            shift < 0 || shift + width > 63)
            return false;
        const CIrpBitspec& symbols = m_protocol.bitspecs[size_t(bitspec)];
        const int k = symbols.nBitsPerSymbol;
        if (k != 1 && width % k != 0) return false; // most bitspecs take one bit a symbol: no division
        long long value = 0;
        const std::vector<std::vector<double>>& fast = m_compiled.symbolUs[size_t(bitspec)];
        const bool pairs = m_compiled.bitspecIsPairs[size_t(bitspec)];
        CIrpBitChoices* choices = nullptr; // looked up at the first pair
        const long long symbolCount = width / k;
        for (long long j = 0; j < symbolCount; ++j) {
            // Pulse-distance and pulse-width bits, each a whole flash and a
            // whole gap: the closest symbol within tolerance, chosen once per
            // timing and flash-and-gap pair, read in a loop on locals.
            if (pairs && c.consumed == 0 && c.index % 2 == 0) {
                if (!choices) {
                    // Looked up once per match and bitspec: a frame has several
                    // bitfields of one timing. Kept as an index: the cache may grow.
                    std::pair<int, size_t>& known = m_choices[size_t(bitspec) % m_choices.size()];
                    if (known.first != bitspec) {
                        choices = &Choices(m_compiled.pairSymbols[size_t(bitspec)], fast);
                        known = {bitspec, size_t(choices - m_input.bitChoices.data())};
                    }
                    choices = &m_input.bitChoices[known.second];
                }
                const int* d = m_d.data();
                signed char* best = choices->best.data();
                double* bestError = choices->error.data();
                const std::vector<CIrpPairSymbol>& pairSymbols = m_compiled.pairSymbols[size_t(bitspec)];
                const size_t pairCount = choices->best.size();
                const size_t first = c.index / 2;
                const long long last = std::min<long long>(symbolCount, j + static_cast<long long>(pairCount - first));
                const size_t stop = first + static_cast<size_t>(last - j);
                // The pairs this run reads, each decided once per signal and timing ...
                size_t p = first;
                for (; p < stop; ++p) {
                    if (best[p] == -2)
                        best[p] =
                            static_cast<signed char>(ClosestPair(pairSymbols, d[2 * p], -d[2 * p + 1], bestError[p]));
                    if (best[p] < 0) break;
                }
                // ... then read in a loop that stores nothing, so it runs on registers.
                const signed char* chosen = best;
                double time = c.time, error = c.error;
                if (m_protocol.bMsb) {
                    for (size_t q = first; q < p; ++q) {
                        time += double(d[2 * q]) + double(-d[2 * q + 1]);
                        error += bestError[q];
                        value = (value << k) | chosen[q];
                    }
                } else {
                    for (size_t q = first; q < p; ++q, ++j) {
                        time += double(d[2 * q]) + double(-d[2 * q + 1]);
                        error += bestError[q];
                        value |= static_cast<long long>(chosen[q]) << (j * k);
                    }
                }
                if (m_protocol.bMsb) j += static_cast<long long>(p - first);
                if (p != first) c.bFrameStart = false;
                c.index = 2 * p;
                c.time = time;
                c.error = error;
                c.count += static_cast<int>(2 * (p - first));
                if (j == symbolCount) break;
            }
            int best = -1;
            CIrpCursor bestCursor;
            for (size_t a = 0; a < symbols.symbols.size(); ++a) {
                CIrpCursor trial = c;
                if (!fast.empty()) {
                    bool ok = true;
                    for (double us : fast[a])
                        if (!(ok = Duration(trial, us > 0, std::fabs(us), false))) break;
                    if (!ok) continue;
                } else if (!Items(symbols.symbols[a], symbols.symbols[a].items.size(), bitspec, trial, false)) {
                    continue;
                }
                // An alternative that ends inside a duration only wins when
                // none ends cleanly: that is a bi-phase half merged with the next.
                const bool clean = trial.consumed == 0;
                const bool bestClean = best >= 0 && bestCursor.consumed == 0;
                if (best < 0 || (clean && !bestClean) || (clean == bestClean && trial.error < bestCursor.error)) {
                    best = static_cast<int>(a);
                    bestCursor = trial;
                }
            }
            if (best < 0) return false;
            c = bestCursor;
            if (m_protocol.bMsb)
                value = (value << k) | best;
            else
                value |= static_cast<long long>(best) << (j * k);
        }
        if (m_bRecording) {
            // Kept in the order the symbols came, whatever the bit order.
            const long long inOrder = m_protocol.bMsb ? Reverse(value, width) : value;
            if (m_nRecordedBits < 64) m_nRecorded |= static_cast<std::uint64_t>(inOrder) << m_nRecordedBits;
            m_nRecordedBits += width;
            if (Assign(field, value, width, shift)) return true;
            m_bRefused = true;
            return false;
        }
        return Assign(field, value, width, shift);
    }

    bool Assign(const CIrpExpr& field, long long value, long long width, long long shift)
    {
        const CIrpExpr& target = field.args[0];
        const long long mask = Mask(width);
        m_bAnyBits = true;
        if (target.op == EIrpOp::Name && m_protocol.definitionOf[size_t(target.nValue)] < 0) {
            long long raw = field.bReverse ? Reverse(value, width) : value;
            if (field.bComplement) raw = ~raw & mask;
            const auto bits = static_cast<std::uint64_t>(raw) << shift;
            const auto bitMask = static_cast<std::uint64_t>(mask) << shift;
            const size_t name = static_cast<size_t>(target.nValue);
            auto& current = reinterpret_cast<std::uint64_t&>(m_env.values[name]);
            const std::uint64_t overlap = m_env.known[name] & bitMask;
            if ((current ^ bits) & overlap) return false;
            m_nChecked += CountBits(overlap);
            current = (current & ~bitMask) | bits;
            m_env.known[name] |= bitMask;
            return true;
        }
        long long expected = 0;
        if (EvaluateIrp(m_protocol, field, m_env, expected)) {
            if (expected != value) return false;
            m_nChecked += static_cast<int>(width);
            return true;
        }
        if (m_nDeferred == m_deferred.size()) return false;
        m_deferred[m_nDeferred++] = {&field, value, width};
        return true;
    }
};

bool BitspecsHoldDurations(const CIrpProtocol& protocol)
{
    for (const CIrpBitspec& symbols : protocol.bitspecs)
        for (const CIrpStream& symbol : symbols.symbols)
            for (const CIrpItem& item : symbol.items)
                if (item.kind != EIrpItem::Flash && item.kind != EIrpItem::Gap && item.kind != EIrpItem::Extent)
                    return false;
    return true;
}

// The flashes a frame can start with: a constant flash, or the first flash
// of each symbol of a pulse-distance bitspec; empty when not known. A
// measured flash may be up to three times one, merged with what follows,
// unless a gap follows it in the frame: a flash only partly matched then
// leaves the gap nothing to match. A pulse-distance symbol is matched whole
// or with its gap part of a longer one, so the measured gap after it is
// at least the symbol's less its tolerance. (Margins of a millionth of a
// microsecond keep the bounds from being tighter than the matcher's own
// tests.)
std::vector<CIrpFlashBounds> FirstFlashes(const CIrpProtocol& protocol, const CIrpCompiled& compiled,
                                          const CIrpStream* stream, size_t count, int bitspec)
{
    constexpr double kMargin = 1e-6;
    if (!stream || stream->items.empty() || count == 0) return {};
    const CIrpMatchPolicy& policy = compiled.policy;
    const auto Tolerance = [&](double us) { return policy.Tolerance(us); };
    const CIrpItem& item = stream->items[0];
    std::vector<CIrpFlashBounds> bounds;
    double us = 0;
    if (item.kind == EIrpItem::Flash && item.bNumber && ItemDurationUs(protocol, item, CIrpEnv{}, us)) {
        const bool gapNext = count > 1 && stream->items[1].kind == EIrpItem::Gap && stream->items[1].dConstUs > 0;
        bounds.push_back({us - Tolerance(us), (gapNext ? us : 3 * us) + Tolerance(us) + (gapNext ? kMargin : 0)});
        // The gap is matched within its tolerance or as part of a longer
        // one; as the frame's last item, also from half its length or a
        // trailing gap's length on.
        if (gapNext && stream->items[1].dConstUs >= policy.dAbsorbedUs) {
            const double g = stream->items[1].dConstUs;
            const double least = count == 2 ? std::min(policy.LeastTrailingUs(g), g - Tolerance(g)) : g - Tolerance(g);
            bounds.back().dMinGapUs = std::max(0.0, least - kMargin);
        }
    } else if (item.kind == EIrpItem::Bitfield && bitspec >= 0 && compiled.bitspecIsPairs[size_t(bitspec)]) {
        const CIrpExpr& width = item.expr.args[1];
        const bool consumes = width.op == EIrpOp::Number && width.nValue > 0 && !item.expr.bInfinite;
        for (const std::vector<double>& symbol : compiled.symbolUs[size_t(bitspec)]) {
            const double f = symbol[0], g = -symbol[1];
            if (consumes)
                bounds.push_back({f - Tolerance(f), f + Tolerance(f) + kMargin, g - Tolerance(g) - kMargin});
            else
                bounds.push_back({f - Tolerance(f), 3 * f + Tolerance(f)});
        }
    }
    return bounds;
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
// only a measured gap of kFrameGapUs or more: the first of those after the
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
    if (policy.LeastTrailingUs(kClosingUs) < kFrameGapUs || kClosingUs - policy.Tolerance(kClosingUs) < kFrameGapUs ||
        policy.dRelative >= 1)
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

// Whether a frame that can take at most reach durations gets to the first
// frame gap counted from its start (negative: the capture ended first).
bool Reaches(int reach, int counted) { return reach == 0 || counted <= reach; }

bool FitsFrameCount(int expected, int counted)
{
    // A capture may end before the final gap, or inside it.
    return expected == 0 || counted == expected || -counted == expected - 1 || -counted == expected;
}

bool MayStartWith(const std::vector<CIrpFlashBounds>& flashes, const std::vector<int>& d, size_t start)
{
    if (flashes.empty()) return true;
    const int us = d[start];
    const bool gapKnown = start + 1 < d.size();
    for (const CIrpFlashBounds& f : flashes)
        if (us >= f.dLowUs && us <= f.dHighUs && (!gapKnown || f.dMinGapUs <= 0 || -d[start + 1] >= f.dMinGapUs))
            return true;
    return false;
}

} // namespace

void PrepareIrpInput(const CIrSignal& signal, CIrpInput& input)
{
    std::vector<int>& d = input.durations;
    d.clear();
    d.reserve(signal.introUs.size() + signal.repeatUs.size());
    input.nCarrierHz = signal.nCarrierHz;
    input.nBitChoices = 0;
    input.nWalks = 0;
    input.nRepeatStart = static_cast<size_t>(-1);
    // Durations alternate mark and space by position; a glitch (a piece too
    // short to be sent, a zero, a filler in a mark's place) joins its
    // neighbours into one duration of theirs.
    // Merged pieces saturate: no duration of any protocol comes near. The
    // durations are written through a pointer into room made per part.
    auto take = [&](const std::vector<int>& part) {
        size_t n = d.size();
        d.resize(n + part.size() + 1);
        int* out = d.data();
        // Each part starts with a mark; one that follows a mark gets a gap between.
        if (n > 0 && out[n - 1] > 0) out[n++] = -kJoinGapUs;
        // Most parts hold no glitch: copied in one pass that only notes one,
        // and taken again piece by piece below when there is.
        unsigned glitch = 0;
        size_t at = 0;
        for (; at + 1 < part.size(); at += 2) {
            const int flash = part[at], gap = part[at + 1];
            glitch |= unsigned(flash < kGlitchUs) | unsigned(flash >= kFillerUs) | unsigned(gap < kGlitchUs);
            out[n + at] = flash;
            out[n + at + 1] = -std::min(gap, kLongestUs);
        }
        if (at < part.size()) {
            glitch |= unsigned(part[at] < kGlitchUs) | unsigned(part[at] >= kFillerUs);
            out[n + at] = part[at];
        }
        if (!glitch) {
            d.resize(n + part.size());
            return;
        }
        const auto add = [&](int us, bool isFlash) {
            us = std::min(us, kLongestUs);
            if (n > 0 && (out[n - 1] > 0) == isFlash) {
                const int merged = std::min(std::abs(out[n - 1]) + us, kLongestUs);
                out[n - 1] = isFlash ? merged : -merged;
            } else {
                out[n++] = isFlash ? us : -us;
            }
        };
        for (size_t i = 0; i < part.size(); ++i) {
            const int us = part[i] < 0 ? 0 : part[i];
            const bool isFlash = i % 2 == 0;
            if (us < kGlitchUs || (isFlash && us >= kFillerUs)) {
                if (isFlash && us >= kFillerUs) add(us, false);
                continue;
            }
            add(us, isFlash);
        }
        d.resize(n);
    };
    // A capture that ended with a mark is stored with a final space as
    // long as that mark: a stand-in for a gap never seen, not a gap. A code
    // learned as a single transmission ends so as well as a repeat part.
    auto standIn = [&] {
        const size_t n = d.size();
        if (n >= 2 && d[n - 1] < 0 && -d[n - 1] == d[n - 2] && d[n - 2] < kLongGapUs) d[n - 1] = -kJoinGapUs;
    };
    take(signal.introUs);
    if (signal.HasRepeat()) {
        input.nRepeatStart = d.size();
        // Twice: a learner may cut its repeat frame at another place than
        // the protocol, so one copy holds the end of a frame and the next
        // one's start.
        take(signal.repeatUs);
        input.nCoverageBase = d.size();
        standIn();
        take(signal.repeatUs);
        standIn();
    } else {
        input.nCoverageBase = d.size();
        standIn();
    }
    while (!d.empty() && d.front() < 0) {
        d.erase(d.begin());
        if (input.nRepeatStart != static_cast<size_t>(-1) && input.nRepeatStart > 0) --input.nRepeatStart;
        if (input.nCoverageBase > 0) --input.nCoverageBase;
    }
    if (input.nRepeatStart > d.size()) input.nRepeatStart = d.size();
    // Flashes lie at even indices: the durations alternate from a flash.
    input.starts.clear();
    for (size_t i = 0; i < d.size() && input.starts.size() < kMaxStarts; i += 2)
        if (d[i] > 0 && (i == 0 || d[i - 1] <= -kLongGapUs || i == input.nRepeatStart)) input.starts.push_back(i);
    // Durations from each start to the first frame gap, the gap included;
    // starts ascend, so one gap found serves every start before it.
    input.frameCounts.clear();
    size_t gap = 0;
    bool found = false;
    for (size_t start : input.starts) {
        if (!found || gap < start) {
            gap = start;
            while (gap < d.size() && d[gap] > -kFrameGapUs) ++gap;
            found = true;
        }
        input.frameCounts.push_back(gap < d.size() ? static_cast<int>(gap + 1 - start)
                                                   : -static_cast<int>(gap - start));
    }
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
        bool pairs = !symbols.empty();
        for (const std::vector<double>& symbol : symbols)
            pairs = pairs && symbol.size() == 2 && symbol[0] > 0 && symbol[1] < 0;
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
    compiled.firstFlashes = FirstFlashes(protocol, compiled, first, firstItems, firstBitspec);
    compiled.repeatFirstFlashes = FirstFlashes(protocol, compiled, shape.pRepeat, repeatItems, shape.nRepeatBitspec);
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

bool DecodeIrp(const CIrpProtocol& protocol, const CIrpCompiled& compiled, const CIrpInput& input, CIrpDecoded& decoded)
{
    if (!compiled.bDecodable || input.durations.empty()) return false;
    const std::vector<int>& d = input.durations;
    const CIrpShape& shape = compiled.shape;
    // A leader of durations only may be missing from a capture that starts
    // after it; the repeated frames then stand alone.
    const int attempts = compiled.bPrefixIsLeader ? 2 : 1;
    for (int attempt = 0; attempt < attempts; ++attempt)
        for (const size_t& start : input.starts) {
            const bool skipLeader = attempt == 1;
            const size_t at = static_cast<size_t>(&start - input.starts.data());
            // The frame's length first: one compare rules most protocols out.
            if (!FitsFrameCount(skipLeader ? compiled.nRepeatFrameCount : compiled.nFrameCount,
                                input.frameCounts[at]) ||
                !Reaches(skipLeader ? compiled.nRepeatFrameReach : compiled.nFrameReach, input.frameCounts[at]) ||
                !MayStartWith(skipLeader ? compiled.repeatFirstFlashes : compiled.firstFlashes, d, start))
                continue;
            decoded.env.Reset(protocol.names.size());
            CMatcher matcher(protocol, compiled, input, decoded.env);
            CIrpCursor c;
            c.index = start;
            int frames = 0, repeats = 0;
            bool inRepeatRegion = false;
            bool ok = true;
            bool finished = false;
            if (shape.nPrefixItems > 0 && !skipLeader) {
                ok = matcher.FirstFrame(*shape.pPrefix, shape.nPrefixItems, shape.nBitspec, compiled.nPrefixLayout, c);
                for (int copy = 1; ok && copy < shape.nPrefixCopies; ++copy) {
                    c.bFrameStart = true;
                    ok = matcher.Items(*shape.pPrefix, shape.nPrefixItems, shape.nBitspec, c, true);
                }
                if (!ok) continue;
                // A prefix of durations only (a leader) leaves the values to the
                // first repeated frame.
                if (matcher.m_bAnyBits) {
                    if (!matcher.Finish(decoded)) continue;
                    finished = true;
                }
                frames = 1;
            }
            if (skipLeader) frames = 0;
            int repeatFrames = 0;
            while (shape.pRepeat && c.index < d.size()) {
                CIrpCursor trial = c;
                trial.bFrameStart = true;
                CEnvSnapshot saved;
                saved.Save(decoded.env, protocol.names.size());
                const int checked = matcher.m_nChecked;
                // The first frame of protocols without a prefix starts afresh.
                const bool fresh = frames == 0 && repeatFrames == 0 && (shape.nPrefixItems == 0 || skipLeader);
                bool frameOk = (fresh ? matcher.FirstFrame(*shape.pRepeat, shape.pRepeat->items.size(),
                                                           shape.nRepeatBitspec, compiled.nRepeatLayout, trial)
                                      : matcher.Items(*shape.pRepeat, shape.pRepeat->items.size(), shape.nRepeatBitspec,
                                                      trial, true)) &&
                               trial.consumed == 0 && trial.index > c.index;
                frameOk = frameOk && (finished ? matcher.CheckDeferred() : matcher.Finish(decoded));
                if (!frameOk) {
                    saved.Restore(decoded.env);
                    matcher.m_nChecked = checked;
                    break;
                }
                // A frame's checks count once, not once per copy.
                if (finished) matcher.m_nChecked = checked;
                finished = true;
                if (c.index >= input.nRepeatStart) inRepeatRegion = true;
                c = trial;
                ++frames;
                ++repeatFrames;
            }
            if (!finished || c.consumed != 0) continue;
            repeats = repeatFrames;
            if (frames == 0) continue;
            // The frames must be most of what was captured.
            if ((c.index - start) * 2 < std::min(d.size(), input.nCoverageBase)) continue;
            decoded.nStart = start;
            decoded.nEnd = c.index;
            decoded.nFrames = frames;
            decoded.nChecked = matcher.m_nChecked;
            decoded.dError = c.count > 0 ? c.error / c.count : 0;
            decoded.bRepeatDecoded = inRepeatRegion || repeats >= (shape.nPrefixItems > 0 ? shape.nIntroCopies + 1 : 2);
            if (input.nCarrierHz > 0 && protocol.dFrequencyHz > 0)
                decoded.dError += std::fabs(input.nCarrierHz - protocol.dFrequencyHz) / protocol.dFrequencyHz;
            return true;
        }
    return false;
}
