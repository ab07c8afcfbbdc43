// The plain matcher, the decoder's reference: every start, every bitspec
// alternative tried through the tree, values settled afresh each time. A
// cursor may take part of a duration (bi-phase halves a receiver merged);
// bits that appear twice are checked against each other.
#include "ircode/protocols/IrpMatchPlain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ircode/protocols/IrpBits.h"

namespace ircode {

namespace {

constexpr long kMaxSteps = 200000; // streams entered per match: a user's definition may nest copies deeply
constexpr int kMaxDepth = 32;
constexpr long long kMaxRunBits = 64 * 16; // bits of a run of bitfields read as one
constexpr size_t kMaxDeferred = 16;        // checks on expressions left to the end of the first frame

struct CPos {
    size_t index = 0;
    double consumed = 0; // of durations[index]
    double time = 0;     // microseconds matched so far
    double error = 0;    // sum of relative errors
    int count = 0;       // durations compared
    bool bFrameStart = true;
};

struct CCheck {
    const CIrpExpr* field;
    long long value;
    long long width;
    CIrpEnv variables; // the assigned names' values where the field was read
};

std::string Hex(long long value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

class CPlain {
public:
    CPlain(const CIrpProtocol& protocol, const CIrpCompiled& compiled, const CIrpInput& input, CIrpEnv& env,
           size_t start, CIrpMiss* miss)
        : m_protocol(protocol), m_compiled(compiled), m_policy(compiled.policy), m_d(input.durations), m_env(env),
          m_nStart(start), m_pMiss(miss)
    {
    }

    int m_nChecked = 0;
    bool m_bAnyBits = false;

    // The part being matched: 0 the intro, 1 the repeat, 2 the ending; a
    // variation sends its alternative for it.
    int m_nPart = 0;

    bool Stream(const CIrpStream& stream, size_t count, int bitspec, CPos& c, bool frame)
    {
        return Stream(stream, 0, count, bitspec, c, frame);
    }

    bool Stream(const CIrpStream& stream, size_t first, size_t count, int bitspec, CPos& c, bool frame)
    {
        if (m_nDepth >= kMaxDepth || ++m_nSteps > kMaxSteps) return Fail(c, "the match nests too deeply");
        // A variation without an alternative for this part: the stream sends nothing in it.
        if (Dropped(stream, first, count)) return true;
        ++m_nDepth;
        // An extent runs from the stream's start or the end of the extent before it.
        double from = c.time;
        bool ok = true;
        for (size_t i = first; ok && i < first + count; ++i) {
            const CIrpItem& item = stream.items[i];
            if (item.kind == EIrpItem::Bitfield && bitspec >= 0 &&
                m_protocol.bitspecs[size_t(bitspec)].nBitsPerSymbol > 1) {
                // Bitfields in a row are one run of bits cut into symbols.
                size_t end = i;
                while (end < first + count &&
                       (stream.items[end].kind == EIrpItem::Bitfield || stream.items[end].kind == EIrpItem::Assign))
                    ++end;
                ok = Run(stream, i, end, bitspec, c);
                i = end - 1;
                continue;
            }
            ok = Item(item, bitspec, from, c, frame && i + 1 == first + count);
        }
        --m_nDepth;
        return ok;
    }

    bool Dropped(const CIrpStream& stream, size_t first, size_t count) const
    {
        for (size_t i = first; i < first + count; ++i) {
            const CIrpItem& item = stream.items[i];
            if (item.kind != EIrpItem::Variation) continue;
            // Any variation without an alternative for this part drops the stream, as the renderer has it.
            const size_t part = size_t(m_nPart);
            if (part >= item.stream.size() || item.stream[part].items.empty()) return true;
        }
        return false;
    }

    // Defaults, checks on expressions and ranges, once the first frame's
    // bits are read.
    bool Settle(CIrpDecoded& decoded, const CPos& c)
    {
        const size_t n = m_protocol.parameters.size();
        std::vector<std::uint64_t>& decodedBits = m_decodedBits;
        decodedBits.assign(n, 0);
        for (size_t p = 0; p < n; ++p) {
            const int name = m_protocol.parameters[p].nName;
            decodedBits[p] = m_env.known[size_t(name)];
            if (decodedBits[p] != 0 && !m_env.IsSet(name)) m_env.Set(name, m_env.values[size_t(name)]);
        }
        // Defaults may refer to one another: settled in rounds.
        for (size_t round = 0; round <= n; ++round) {
            bool progress = false;
            for (const CIrpParameter& parameter : m_protocol.parameters) {
                long long value = 0;
                if (m_env.IsSet(parameter.nName) || !parameter.bHasDefault ||
                    !EvaluateIrp(m_protocol, parameter.defaultValue, m_env, value))
                    continue;
                m_env.Set(parameter.nName, value);
                progress = true;
            }
            if (!progress) break;
        }
        decoded.defaulted.assign(n, false);
        for (size_t p = 0; p < n; ++p) {
            const CIrpParameter& parameter = m_protocol.parameters[p];
            if (!m_env.IsSet(parameter.nName)) m_env.Set(parameter.nName, 0);
            if (parameter.bHasDefault && decodedBits[p] != 0) {
                long long value = 0;
                if (EvaluateIrp(m_protocol, parameter.defaultValue, m_env, value) &&
                    value == m_env.values[size_t(parameter.nName)]) {
                    decoded.defaulted[p] = true;
                    m_nChecked += IrpCountBits(decodedBits[p]);
                }
            } else if (decodedBits[p] == 0) {
                decoded.defaulted[p] = parameter.bHasDefault;
            }
        }
        if (!Checks(c)) return false;
        for (const CIrpParameter& parameter : m_protocol.parameters) {
            const long long value = m_env.values[size_t(parameter.nName)];
            if (value < parameter.nMin || value > parameter.nMax)
                return Fail(c, m_protocol.names[size_t(parameter.nName)] + "=" + std::to_string(value) +
                                   " is out of range " + std::to_string(parameter.nMin) + ".." +
                                   std::to_string(parameter.nMax));
        }
        return true;
    }

    // Whether a frame read bits of any parameter: a prefix of constant
    // fields (a start frame) leaves the values to the frames after it.
    bool AnyParameterRead() const
    {
        for (const CIrpParameter& parameter : m_protocol.parameters)
            if (m_env.known[size_t(parameter.nName)] != 0) return true;
        return false;
    }

    // Before an ending: parameters no frame read are open again, since the
    // ending may send them (F12x's E).
    void Reopen()
    {
        for (size_t p = 0; p < m_protocol.parameters.size(); ++p)
            if (m_decodedBits[p] == 0) {
                const size_t name = size_t(m_protocol.parameters[p].nName);
                m_env.values[name] = 0;
                m_env.known[name] = 0;
            }
    }

    // After an ending: what it read of the reopened parameters is theirs;
    // the rest take back their settled values. Checks and ranges again.
    bool SettleEnding(CIrpDecoded& decoded, const CIrpEnv& settled, const CPos& c)
    {
        for (size_t p = 0; p < m_protocol.parameters.size(); ++p) {
            if (m_decodedBits[p] != 0) continue;
            const CIrpParameter& parameter = m_protocol.parameters[p];
            const size_t name = size_t(parameter.nName);
            if (m_env.known[name] == 0) {
                m_env.values[name] = settled.values[name];
                m_env.known[name] = settled.known[name];
                continue;
            }
            const std::uint64_t read = m_env.known[name];
            m_env.Set(parameter.nName, m_env.values[name]);
            decoded.defaulted[p] = false;
            long long value = 0;
            if (parameter.bHasDefault && EvaluateIrp(m_protocol, parameter.defaultValue, m_env, value) &&
                value == m_env.values[name]) {
                decoded.defaulted[p] = true;
                m_nChecked += IrpCountBits(read);
            }
        }
        if (!Checks(c)) return false;
        for (const CIrpParameter& parameter : m_protocol.parameters) {
            const long long value = m_env.values[size_t(parameter.nName)];
            if (value < parameter.nMin || value > parameter.nMax)
                return Fail(c, m_protocol.names[size_t(parameter.nName)] + "=" + std::to_string(value) +
                                   " is out of range " + std::to_string(parameter.nMin) + ".." +
                                   std::to_string(parameter.nMax));
        }
        return true;
    }

    // The checks on expressions the first frame could not make as it read them.
    bool Checks(const CPos& c)
    {
        for (const CCheck& check : m_checks) {
            // The expression sees the assigned names as they were at the field.
            CIrpEnv env = m_env;
            for (const int name : m_compiled.variables) {
                env.values[size_t(name)] = check.variables.values[size_t(name)];
                env.known[size_t(name)] = check.variables.known[size_t(name)];
            }
            long long value = 0;
            if (!EvaluateIrp(m_protocol, *check.field, env, value) || value != check.value)
                return Fail(c, "a checked field read " + Hex(check.value) + ", its expression gives " + Hex(value) +
                                   " (" + FieldText(*check.field) + ")");
            m_nChecked += static_cast<int>(check.width);
        }
        m_checks.clear();
        return true;
    }

    bool Fail(const CPos& c, const std::string& reason)
    {
        if (m_pMiss && Further(c.index)) {
            *m_pMiss = {};
            m_pMiss->bAny = true;
            m_pMiss->nStart = m_nStart;
            m_pMiss->nIndex = c.index;
            m_pMiss->strReason = reason;
        }
        return false;
    }

private:
    const CIrpProtocol& m_protocol;
    const CIrpCompiled& m_compiled;
    const CIrpMatchPolicy& m_policy;
    const std::vector<int>& m_d;
    CIrpEnv& m_env;
    size_t m_nStart; // where this attempt began
    CIrpMiss* m_pMiss;
    int m_nDepth = 0;
    long m_nSteps = 0;
    std::vector<CCheck> m_checks;
    std::vector<std::uint64_t> m_decodedBits; // per parameter: the bits the first frame read
    // What is being matched, for a miss: a duration item or a bit of a field.
    const CIrpItem* m_pItem = nullptr;
    const CIrpExpr* m_pField = nullptr;
    long long m_nBit = 0;

    // The attempt that matched the most durations from its start explains
    // best; of equal ones, the first.
    bool Further(size_t index) const { return !m_pMiss->bAny || index - m_nStart > m_pMiss->nIndex - m_pMiss->nStart; }

    std::string FieldText(const CIrpExpr& field) const
    {
        const CIrpExpr& target = field.args[0];
        if (target.op == EIrpOp::Name) return (field.bComplement ? "~" : "") + m_protocol.names[size_t(target.nValue)];
        return "the field at column " + std::to_string(m_pItem ? m_pItem->nColumn + 1 : 0);
    }

    std::string Where() const
    {
        if (m_pField) return "bit " + std::to_string(m_nBit) + " of " + FieldText(*m_pField);
        if (!m_pItem) return {};
        const char* kind = m_pItem->kind == EIrpItem::Extent ? "extent" : "duration";
        return "the " + std::string(kind) + " at column " + std::to_string(m_pItem->nColumn + 1);
    }

    bool Miss(const CPos& c, bool flash, double expected)
    {
        if (m_pMiss && Further(c.index)) {
            *m_pMiss = {};
            m_pMiss->bAny = true;
            m_pMiss->nStart = m_nStart;
            m_pMiss->nIndex = c.index;
            m_pMiss->bDuration = true;
            m_pMiss->bWantFlash = flash;
            m_pMiss->dWantedUs = expected;
            m_pMiss->dToleranceUs = m_policy.Tolerance(expected);
            if (c.index < m_d.size()) {
                m_pMiss->nWasUs = m_d[c.index];
                m_pMiss->dTakenUs = c.consumed;
            }
            m_pMiss->strWhere = Where();
        }
        return false;
    }

    bool Duration(CPos& c, bool flash, double expected, bool trailing)
    {
        if (expected <= 0) return true;
        if (c.index >= m_d.size()) {
            // A capture may stop before the final gap; never before a flash.
            if (flash) return Miss(c, flash, expected);
            c.time += expected;
            return true;
        }
        const int value = m_d[c.index];
        if ((value > 0) != flash) {
            // A frame's leading gap is the end of whatever came before it; a
            // duration too short to be measured went into its neighbour.
            if (c.consumed == 0 && ((!flash && c.bFrameStart) || expected < m_policy.dAbsorbedUs)) {
                c.time += expected;
                return true;
            }
            return Miss(c, flash, expected);
        }
        c.bFrameStart = false;
        const double remaining = std::abs(value) - c.consumed;
        const bool fits = m_policy.Fits(remaining, expected);
        if (!flash && trailing && m_policy.TakesTrailing(remaining, expected)) {
            Take(c, std::min(remaining, expected), expected, remaining);
            return true;
        }
        if (fits) {
            Take(c, remaining, expected, remaining);
            return true;
        }
        if (remaining > expected) {
            // Part of a longer duration: the next item must be of its sign.
            c.consumed += expected;
            c.time += expected;
            return true;
        }
        return Miss(c, flash, expected);
    }

    void Take(CPos& c, double scored, double expected, double remaining) const
    {
        c.error += m_policy.Score(scored, expected);
        ++c.count;
        c.time += remaining;
        ++c.index;
        c.consumed = 0;
    }

    bool Item(const CIrpItem& item, int bitspec, double& from, CPos& c, bool trailing)
    {
        const CIrpItem* outer = m_pItem;
        m_pItem = &item;
        bool ok = true;
        switch (item.kind) {
        case EIrpItem::Flash:
        case EIrpItem::Gap:
        case EIrpItem::Extent: {
            double us = 0;
            if (!ItemDurationUs(m_protocol, item, m_env, us)) {
                ok = Fail(c, "a duration cannot be worked out (column " + std::to_string(item.nColumn + 1) + ")");
            } else if (item.kind != EIrpItem::Extent) {
                ok = Duration(c, item.kind == EIrpItem::Flash, us, trailing);
            } else {
                ok = Duration(c, false, std::max(1.0, us - (c.time - from)), true);
                from = c.time;
            }
            break;
        }
        case EIrpItem::Assign: {
            long long value = 0;
            if (EvaluateIrp(m_protocol, item.expr, m_env, value) && m_protocol.parameterOf[size_t(item.nTarget)] < 0)
                m_env.Set(item.nTarget, value);
            break;
        }
        case EIrpItem::Stream: {
            const CIrpStream& inner = item.stream[0];
            const int copies = inner.bRepeats ? std::max(1, inner.nMinCopies) : inner.nMinCopies;
            for (int k = 0; ok && k < copies; ++k)
                ok = Stream(inner, inner.items.size(), inner.nBitspec >= 0 ? inner.nBitspec : bitspec, c, false);
            break;
        }
        case EIrpItem::Bitfield: ok = Bitfield(item.expr, bitspec, c); break;
        case EIrpItem::Variation: {
            // The alternative's items belong to the enclosing stream (an empty
            // one dropped it before it was entered).
            const CIrpStream& alternative = item.stream[size_t(m_nPart)];
            for (size_t i = 0; ok && i < alternative.items.size(); ++i)
                ok = Item(alternative.items[i], bitspec, from, c, trailing && i + 1 == alternative.items.size());
            break;
        }
        }
        m_pItem = outer;
        return ok;
    }

    bool Symbol(const CIrpStream& symbol, int bitspec, CPos& c)
    {
        // A symbol's own bitfields are sent through the bitspec it was written under.
        const int parent = m_protocol.bitspecs[size_t(bitspec)].nParent;
        double from = c.time;
        for (const CIrpItem& item : symbol.items) {
            const bool ok =
                item.kind == EIrpItem::Bitfield ? Sent(item.expr, parent, c) : Item(item, parent, from, c, false);
            if (!ok) return false;
        }
        return true;
    }

    // A bitfield of known value inside a symbol: the symbols of its bits.
    bool Sent(const CIrpExpr& field, int bitspec, CPos& c)
    {
        long long value = 0, width = 0;
        if (bitspec < 0 || !Value(field, value) || !Value(field.args[1], width) || width < 0 || width > 63)
            return Fail(c, "a symbol's bitfield has no value");
        const CIrpBitspec& symbols = m_protocol.bitspecs[size_t(bitspec)];
        const int k = symbols.nBitsPerSymbol;
        if (width % k != 0) return Fail(c, "a symbol's bitfield is not whole symbols");
        for (long long j = 0; j < width; j += k) {
            long long symbol = 0;
            for (int t = 0; t < k; ++t) {
                const long long bit = (value >> (m_protocol.bMsb ? width - 1 - (j + t) : j + t)) & 1;
                symbol = m_protocol.bMsb ? (symbol << 1) | bit : symbol | (bit << t);
            }
            if (!Symbol(symbols.symbols[size_t(symbol)], bitspec, c)) return false;
        }
        return true;
    }

    // The closest alternative at c; one that ends inside a duration only
    // wins when none ends cleanly: a bi-phase half merged with the next.
    int BestSymbol(int bitspec, CPos& c)
    {
        const CIrpBitspec& symbols = m_protocol.bitspecs[size_t(bitspec)];
        int best = -1;
        CPos bestPos;
        for (size_t a = 0; a < symbols.symbols.size(); ++a) {
            CPos trial = c;
            if (!Symbol(symbols.symbols[a], bitspec, trial)) continue;
            const bool clean = trial.consumed == 0;
            const bool bestClean = best >= 0 && bestPos.consumed == 0;
            // A tie goes to the first symbol however the sums round (550 us
            // against 422 and 1266 us under wide tolerances).
            if (best < 0 || (clean && !bestClean) || (clean == bestClean && trial.error < bestPos.error - 1e-9)) {
                best = static_cast<int>(a);
                bestPos = trial;
            }
        }
        if (best >= 0) c = bestPos;
        return best;
    }

    // Bitfields items[first, end) (with assignments among them) under a
    // bitspec of several bits a symbol: the run's bits read symbol by
    // symbol, then dealt to the fields in the order they are sent.
    bool Run(const CIrpStream& stream, size_t first, size_t end, int bitspec, CPos& c)
    {
        const int k = m_protocol.bitspecs[size_t(bitspec)].nBitsPerSymbol;
        long long total = 0;
        for (size_t i = first; i < end; ++i) {
            const CIrpExpr& field = stream.items[i].expr;
            long long width = 0, shift = 0;
            if (stream.items[i].kind != EIrpItem::Bitfield) continue;
            if (!Value(field.args[1], width) || !Value(field.args[2], shift) || width < 0 || width > 63 || shift < 0 ||
                shift + width > 63)
                return Fail(c, "a bitfield's width or shift cannot be read (" + FieldText(field) + ")");
            total += width;
        }
        if (total % k != 0) return Fail(c, "bitfields in a row do not fill whole symbols");
        if (total > kMaxRunBits) return Fail(c, "a run of bitfields is too long to read");
        std::vector<unsigned char> bits;
        size_t field = first;
        long long fieldStart = 0;
        for (long long j = 0; j < total; j += k) {
            // For a miss: the field and bit this symbol starts.
            long long width = 0;
            while (true) {
                if (stream.items[field].kind == EIrpItem::Bitfield) {
                    Value(stream.items[field].expr.args[1], width);
                    if (j < fieldStart + width) break;
                    fieldStart += width;
                }
                ++field;
            }
            m_pItem = &stream.items[field];
            m_pField = &stream.items[field].expr;
            m_nBit = m_protocol.bMsb ? width - 1 - (j - fieldStart) : j - fieldStart;
            const int best = BestSymbol(bitspec, c);
            m_pField = nullptr;
            if (best < 0) return false;
            for (int t = 0; t < k; ++t)
                bits.push_back(static_cast<unsigned char>((best >> (m_protocol.bMsb ? k - 1 - t : t)) & 1));
        }
        m_pItem = nullptr;
        size_t at = 0;
        double from = c.time;
        for (size_t i = first; i < end; ++i) {
            const CIrpItem& item = stream.items[i];
            if (item.kind != EIrpItem::Bitfield) {
                Item(item, bitspec, from, c, false);
                continue;
            }
            long long width = 0, shift = 0;
            Value(item.expr.args[1], width);
            Value(item.expr.args[2], shift);
            long long value = 0;
            for (long long t = 0; t < width; ++t, ++at)
                value = m_protocol.bMsb ? (value << 1) | bits[at] : value | (static_cast<long long>(bits[at]) << t);
            m_pItem = &item;
            const bool ok = Assign(item.expr, value, width, shift, c);
            m_pItem = nullptr;
            if (!ok) return false;
        }
        return true;
    }

    bool Value(const CIrpExpr& expr, long long& value) const { return EvaluateIrp(m_protocol, expr, m_env, value); }

    bool Bitfield(const CIrpExpr& field, int bitspec, CPos& c)
    {
        long long width = 0, shift = 0;
        if (bitspec < 0 || !Value(field.args[1], width) || !Value(field.args[2], shift) || width < 0 || width > 63 ||
            shift < 0 || shift + width > 63)
            return Fail(c, "a bitfield's width or shift cannot be read (" + FieldText(field) + ")");
        const CIrpBitspec& symbols = m_protocol.bitspecs[size_t(bitspec)];
        const int k = symbols.nBitsPerSymbol;
        if (width % k != 0) return Fail(c, "a bitfield's width is not whole symbols (" + FieldText(field) + ")");
        long long value = 0;
        const long long symbolCount = width / k;
        for (long long j = 0; j < symbolCount; ++j) {
            m_pField = &field;
            m_nBit = m_protocol.bMsb ? width - 1 - j * k : j * k;
            const int best = BestSymbol(bitspec, c);
            m_pField = nullptr;
            if (best < 0) return false;
            if (m_protocol.bMsb)
                value = (value << k) | best;
            else
                value |= static_cast<long long>(best) << (j * k);
        }
        return Assign(field, value, width, shift, c);
    }

    bool Assign(const CIrpExpr& field, long long value, long long width, long long shift, const CPos& c)
    {
        const CIrpExpr& target = field.args[0];
        const long long mask = IrpMask(width);
        m_bAnyBits = true;
        long long named = target.op == EIrpOp::Name ? target.nValue : -1, up = 0;
        if (named < 0) IrpShiftedName(target, named, up);
        if (named >= 0 && m_protocol.definitionOf[size_t(named)] < 0) {
            long long raw = field.bReverse ? IrpReverse(value, width) : value;
            if (field.bComplement) raw = ~raw & mask;
            // A name moved up (F*256): the bits below its move are zeros, the rest its own.
            const long long low = std::min(width, std::max(0LL, up - shift));
            if (raw & IrpMask(low))
                return Fail(c, FieldText(field) + " read " + Hex(value) + ", whose low " + std::to_string(low) +
                                   " bits must be 0");
            m_nChecked += static_cast<int>(low);
            const long long at = shift + low - up;
            const auto bits = (static_cast<std::uint64_t>(raw) >> low) << at;
            const auto bitMask = static_cast<std::uint64_t>(IrpMask(width - low)) << at;
            const size_t name = static_cast<size_t>(named);
            const auto current = static_cast<std::uint64_t>(m_env.values[name]);
            const std::uint64_t overlap = m_env.known[name] & bitMask;
            if ((current ^ bits) & overlap)
                return Fail(c, FieldText(field) + " read " + Hex(value) + ", which disagrees with the bits of " +
                                   m_protocol.names[name] + " read before (" + Hex(m_env.values[name]) + ")");
            m_nChecked += IrpCountBits(overlap);
            m_env.values[name] = static_cast<long long>((current & ~bitMask) | bits);
            m_env.known[name] |= bitMask;
            return true;
        }
        long long expected = 0;
        if (EvaluateIrp(m_protocol, field, m_env, expected)) {
            if (expected != value)
                return Fail(c, "a checked field read " + Hex(value) + ", wanted " + Hex(expected) + " (" +
                                   FieldText(field) + ")");
            m_nChecked += static_cast<int>(width);
            return true;
        }
        if (m_checks.size() == kMaxDeferred) return Fail(c, "too many checks left to the end of the frame");
        m_checks.push_back({&field, value, width, m_env});
        return true;
    }
};

bool Match(const CIrpProtocol& protocol, const CIrpCompiled& compiled, const CIrpInput& input, CIrpDecoded& decoded,
           CIrpMiss* miss)
{
    if (miss) *miss = {};
    if (!compiled.bDecodable || input.durations.empty()) {
        if (miss) {
            miss->bAny = true;
            miss->strReason = input.durations.empty() ? "the signal is empty" : "the protocol is not decodable";
        }
        return false;
    }
    const std::vector<int>& d = input.durations;
    const CIrpShape& shape = compiled.shape;
    const size_t repeatItems = shape.pRepeat ? shape.pRepeat->items.size() : 0;
    // A width that is a parameter (Zenith's F:D): each value of its range
    // in turn, the lowest first.
    const std::vector<int>& widths = compiled.widthParameters;
    const long long combinations = compiled.nWidthCombinations;
    // A leader of durations only may be missing from a capture that starts
    // after it; the repeated frames then stand alone.
    const int attempts = compiled.bPrefixIsLeader ? 2 : 1;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const bool skipLeader = attempt == 1;
        for (const size_t start : input.starts)
            for (long long combination = 0; combination < combinations; ++combination) {
                decoded.env.Reset(protocol.names.size());
                long long rest = combination;
                for (int p : widths) {
                    const CIrpParameter& parameter = protocol.parameters[size_t(p)];
                    const long long span = parameter.nMax - parameter.nMin + 1;
                    decoded.env.Set(parameter.nName, parameter.nMin + rest % span);
                    rest /= span;
                }
                CPlain m(protocol, compiled, input, decoded.env, start, miss);
                CPos c;
                c.index = start;
                int frames = 0;
                bool finished = false;
                if (shape.nPrefixItems > 0 && !skipLeader) {
                    bool ok = true;
                    for (int copy = 0; ok && copy < shape.nPrefixCopies; ++copy) {
                        c.bFrameStart = true;
                        ok = m.Stream(*shape.pPrefix, shape.nPrefixItems, shape.nBitspec, c, true);
                    }
                    if (!ok) continue;
                    // A prefix of durations or constant fields only (a leader,
                    // a start frame) leaves the values to the first repeated frame.
                    if (m.m_bAnyBits && (!shape.pRepeat || m.AnyParameterRead())) {
                        if (!m.Settle(decoded, c)) continue;
                        finished = true;
                    }
                    frames = 1;
                }
                if (skipLeader) frames = 0;
                int repeatFrames = 0;
                bool inRepeatRegion = false;
                // The repeated stream's first copies are the intro's, unless
                // the intro sends none of it.
                m.m_nPart = 0;
                const bool introSendsRepeat = shape.pRepeat && !m.Dropped(*shape.pRepeat, 0, repeatItems);
                while (shape.pRepeat && c.index < d.size()) {
                    m.m_nPart = introSendsRepeat && repeatFrames < shape.nIntroCopies ? 0 : 1;
                    CPos trial = c;
                    trial.bFrameStart = true;
                    const CIrpEnv saved = decoded.env;
                    const std::vector<bool> defaulted = decoded.defaulted;
                    const int checked = m.m_nChecked;
                    // Parameters the prefix did not send stay open for the first repeated frame.
                    const bool reopen = compiled.bRepeatReopens && finished && repeatFrames == 0;
                    if (reopen) m.Reopen();
                    bool ok = m.Stream(*shape.pRepeat, repeatItems, shape.nRepeatBitspec, trial, true);
                    if (ok && (trial.consumed != 0 || trial.index == c.index))
                        ok = m.Fail(trial, "a frame ends inside a duration or takes none");
                    ok = ok && (reopen     ? m.SettleEnding(decoded, saved, trial)
                                : finished ? m.Checks(trial)
                                           : m.Settle(decoded, trial));
                    if (!ok) {
                        decoded.env = saved;
                        decoded.defaulted = defaulted;
                        m.m_nChecked = checked;
                        break;
                    }
                    // A frame's checks count once, not once per copy.
                    if (finished) m.m_nChecked = checked;
                    finished = true;
                    if (c.index >= input.nRepeatStart) inRepeatRegion = true;
                    c = trial;
                    ++frames;
                    ++repeatFrames;
                }
                if (!finished || c.consumed != 0 || frames == 0) {
                    if (!finished && frames > 0) m.Fail(c, "no frame with its values was read");
                    continue;
                }
                // The ending, when the capture holds it: it may stop before.
                bool endingRead = false;
                if (c.index < d.size() && (shape.bRepeatInEnding || shape.nEndingItems > 0)) {
                    m.m_nPart = 2;
                    CPos trial = c;
                    trial.bFrameStart = true;
                    const CIrpEnv saved = decoded.env;
                    const std::vector<bool> defaulted = decoded.defaulted;
                    const int checked = m.m_nChecked;
                    m.Reopen();
                    bool ok = !shape.bRepeatInEnding ||
                              m.Stream(*shape.pRepeat, repeatItems, shape.nRepeatBitspec, trial, true);
                    if (ok && shape.nEndingItems > 0)
                        ok = m.Stream(*shape.pEnding, shape.nEndingFirst, shape.nEndingItems, shape.nBitspec, trial,
                                      true);
                    if (ok && (trial.consumed != 0 || trial.index == c.index))
                        ok = m.Fail(trial, "the ending ends inside a duration or takes none");
                    ok = ok && m.SettleEnding(decoded, saved, trial);
                    if (ok) {
                        c = trial;
                        endingRead = true;
                    } else {
                        decoded.env = saved;
                        decoded.defaulted = defaulted;
                        m.m_nChecked = checked;
                    }
                }
                // The frames must be most of what was captured.
                const size_t base = std::min(d.size(), input.nCoverageBase);
                if ((c.index - start) * 2 < base) {
                    m.Fail(c, "the frames cover durations " + std::to_string(start) + " to " + std::to_string(c.index) +
                                  ", less than half of the " + std::to_string(base) + " a fit must explain");
                    continue;
                }
                decoded.nStart = start;
                decoded.nEnd = c.index;
                decoded.nFrames = frames;
                decoded.nChecked = m.m_nChecked;
                decoded.dError = c.count > 0 ? c.error / c.count : 0;
                decoded.bRepeatDecoded =
                    inRepeatRegion || repeatFrames >= (shape.nPrefixItems > 0 ? shape.nIntroCopies + 1 : 2);
                decoded.bEndingDecoded = endingRead;
                if (input.nCarrierHz > 0 && protocol.dFrequencyHz > 0)
                    decoded.dError += std::fabs(input.nCarrierHz - protocol.dFrequencyHz) / protocol.dFrequencyHz;
                return true;
            }
    }
    return false;
}

} // namespace

bool DecodeIrpPlain(const CIrpProtocol& protocol, const CIrpCompiled& compiled, const CIrpInput& input,
                    CIrpDecoded& decoded)
{
    return Match(protocol, compiled, input, decoded, nullptr);
}

bool ExplainIrp(const CIrpProtocol& protocol, const CIrpCompiled& compiled, const CIrpInput& input,
                CIrpDecoded& decoded, CIrpMiss& miss)
{
    return Match(protocol, compiled, input, decoded, &miss);
}

std::string IrpMissText(const CIrpMiss& miss)
{
    if (!miss.bAny) return "no frame can start anywhere in the signal";
    if (!miss.bDuration) return "duration " + std::to_string(miss.nIndex) + ": " + miss.strReason;
    const auto us = [](double value) { return std::to_string(std::lround(value)) + " us"; };
    const char* kind = miss.bWantFlash ? "flash" : "gap";
    const std::string wanted = us(miss.dWantedUs) + " +-" + std::to_string(std::lround(miss.dToleranceUs));
    const std::string where = miss.strWhere.empty() ? "" : " (" + miss.strWhere + ")";
    // Part of a duration may have gone to the items before.
    const std::string taken = miss.dTakenUs > 0 ? " (" + us(miss.dTakenUs) + " of it taken before)" : "";
    if (miss.nWasUs == 0)
        return "the signal ends at duration " + std::to_string(miss.nIndex) + ", wanted a " + kind + " of " + wanted +
               where;
    if ((miss.nWasUs > 0) != miss.bWantFlash)
        return "duration " + std::to_string(miss.nIndex) + " was a " + (miss.nWasUs > 0 ? "flash" : "gap") + " of " +
               us(std::abs(miss.nWasUs)) + taken + ", wanted a " + kind + " of " + wanted + where;
    return "duration " + std::to_string(miss.nIndex) + " (" + kind + ") was " + us(std::abs(miss.nWasUs)) + taken +
           ", wanted " + wanted + where;
}

} // namespace ircode
