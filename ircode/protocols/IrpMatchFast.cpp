// The fast matcher: walks the irstream tree like the renderer but consumes
// input (a cursor that may take part of a duration: bi-phase halves a
// receiver merged), tries every bitspec alternative and keeps the closest,
// and checks bits that appear twice. Its speed: bit choices decided once
// per signal and timing, frame walks shared by protocols of one layout,
// settled values kept per protocol across signals.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "ircode/protocols/IrpBits.h"
#include "ircode/protocols/IrpDecoder.h"

namespace ircode {

namespace {

constexpr long kMaxSteps = 200000;         // streams entered per match
constexpr long long kMaxRunBits = 64 * 16; // bits of a run of bitfields read as one

// Where an extent runs from: the time matched there, and the duration it fell in.
struct CIrpFrom {
    double dTime;
    size_t nIndex;
};

struct CDeferred {
    const CIrpExpr* field;
    long long value;
    long long width;
};

class CMatcher {
public:
    CMatcher(const CIrpProtocol& protocol, const CIrpCompiled& compiled, CIrpDecoder& decoder, CIrpEnv& env)
        : m_protocol(protocol), m_compiled(compiled), m_decoder(decoder), m_d(decoder.m_pInput->durations), m_env(env),
          m_pCells(decoder.m_pCells)
    {
    }

    // The part being matched: 0 the intro, 1 the repeat, 2 the ending.
    int m_nPart = 0;

    bool Items(const CIrpStream& stream, size_t count, int bitspec, CIrpCursor& c, bool frame)
    {
        return Items(stream, 0, count, bitspec, c, frame);
    }

    bool Items(const CIrpStream& stream, size_t first, size_t count, int bitspec, CIrpCursor& c, bool frame)
    {
        // A user's definition may nest copies deeply: its match is bounded.
        if (++m_nDepth > 32 || ++m_nSteps > kMaxSteps) return Leave(false);
        if (m_compiled.shape.bVariations && Dropped(stream, first, count)) return Leave(true);
        // An extent runs from the stream's start or the end of the extent before it.
        CIrpFrom from{c.time, c.index};
        const size_t end = first + count;
        for (size_t i = first; i < end; ++i) {
            const CIrpItem& item = stream.items[i];
            if (item.kind == EIrpItem::Bitfield && bitspec >= 0 &&
                m_protocol.bitspecs[size_t(bitspec)].nBitsPerSymbol > 1) {
                size_t last = i;
                bool whole = true; // every field whole symbols of a fixed width: read field by field
                const int k = m_protocol.bitspecs[size_t(bitspec)].nBitsPerSymbol;
                while (last < end &&
                       (stream.items[last].kind == EIrpItem::Bitfield || stream.items[last].kind == EIrpItem::Assign)) {
                    const CIrpExpr& field = stream.items[last].expr;
                    whole = whole && stream.items[last].kind == EIrpItem::Bitfield &&
                            field.args[1].op == EIrpOp::Number && field.args[1].nValue % k == 0;
                    ++last;
                }
                if (!whole) {
                    if (!Run(stream, i, last, bitspec, c)) return Leave(false);
                    i = last - 1;
                    continue;
                }
            }
            const bool trailing = frame && i + 1 == end;
            if (!Item(item, bitspec, from, c, trailing)) return Leave(false);
            if (item.kind == EIrpItem::Extent) from = {c.time, c.index};
            if (item.kind == EIrpItem::Variation) from = m_variationFrom;
        }
        return Leave(true);
    }

    // A variation without an alternative for this part: the stream sends nothing in it.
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

    // A bitspec symbol that needs evaluating, counted as a part of its
    // bitfield; its own bitfields go through the bitspec it was written under.
    bool Symbol(const CIrpStream& symbol, int bitspec, CIrpCursor& c)
    {
        const int parent = m_protocol.bitspecs[size_t(bitspec)].nParent;
        CIrpFrom from{c.time, c.index};
        for (const CIrpItem& item : symbol.items) {
            if (!(item.kind == EIrpItem::Bitfield ? Sent(item.expr, parent, c) : Item(item, parent, from, c, false)))
                return false;
            if (item.kind == EIrpItem::Extent) from = {c.time, c.index};
        }
        return true;
    }

    // The parameters that no frame read: open again for an ending to send.
    void Reopen()
    {
        std::vector<std::uint64_t>& read = m_decoder.m_decodedBits;
        for (size_t p = 0; p < m_protocol.parameters.size(); ++p)
            if (read[p] == 0) {
                const size_t name = size_t(m_protocol.parameters[p].nName);
                m_env.values[name] = 0;
                m_env.known[name] = 0;
            }
    }

    // After an ending: what it read of the reopened parameters is theirs;
    // the rest take back their settled values (in saved). Checks and ranges again.
    bool SettleEnding(CIrpDecoded& decoded, const std::vector<long long>& savedValues,
                      const std::vector<std::uint64_t>& savedKnown)
    {
        const std::vector<std::uint64_t>& read = m_decoder.m_decodedBits;
        for (size_t p = 0; p < m_protocol.parameters.size(); ++p) {
            if (read[p] != 0) continue;
            const CIrpParameter& parameter = m_protocol.parameters[p];
            const size_t name = size_t(parameter.nName);
            if (m_env.known[name] == 0) {
                m_env.values[name] = savedValues[name];
                m_env.known[name] = savedKnown[name];
                continue;
            }
            const std::uint64_t bits = m_env.known[name];
            m_env.Set(parameter.nName, m_env.values[name]);
            decoded.defaulted[p] = false;
            long long value = 0;
            if (parameter.bHasDefault && EvaluateIrp(m_protocol, parameter.defaultValue, m_env, value) &&
                value == m_env.values[name]) {
                decoded.defaulted[p] = true;
                m_nChecked += IrpCountBits(bits);
            }
        }
        if (!CheckDeferred()) return false;
        for (const CIrpParameter& parameter : m_protocol.parameters) {
            const long long value = m_env.values[size_t(parameter.nName)];
            if (value < parameter.nMin || value > parameter.nMax) return false;
        }
        return true;
    }

    bool AnyParameterRead() const
    {
        for (const CIrpParameter& parameter : m_protocol.parameters)
            if (m_env.known[size_t(parameter.nName)] != 0) return true;
        return false;
    }

    // Resolves what the frame left open: defaults, checks on expressions,
    // ranges. Called once, after the first frame. The outcome depends on
    // the values read alone: a frame the same as the last one of this
    // protocol on this thread takes the last outcome.
    bool Finish(CIrpDecoded& decoded)
    {
        CIrpFinishMemo& memo = m_decoder.m_finishMemo[m_compiled.nSerial % m_decoder.m_finishMemo.size()];
        const size_t names = m_protocol.names.size();
        const bool memorable = m_nDeferred == 0; // deferred checks are not among the values compared
        const bool same = memorable && memo.nSerial == m_compiled.nSerial &&
                          std::equal(m_env.values.begin(), m_env.values.begin() + names, memo.valuesIn.begin()) &&
                          std::equal(m_env.known.begin(), m_env.known.begin() + names, memo.knownIn.begin());
        if (same) {
            if (m_compiled.bEndingReads || m_compiled.bRepeatReopens) {
                std::vector<std::uint64_t>& read = m_decoder.m_decodedBits;
                read.resize(m_protocol.parameters.size());
                for (size_t p = 0; p < read.size(); ++p) read[p] = memo.knownIn[size_t(m_protocol.parameters[p].nName)];
            }
            std::copy_n(memo.valuesOut.begin(), names, m_env.values.begin());
            std::copy_n(memo.knownOut.begin(), names, m_env.known.begin());
            decoded.defaulted = memo.defaulted;
            m_nChecked += memo.nChecked;
            return memo.bResult;
        }
        if (memorable) {
            memo.nSerial = m_compiled.nSerial;
            memo.valuesIn.assign(m_env.values.begin(), m_env.values.begin() + names);
            memo.knownIn.assign(m_env.known.begin(), m_env.known.begin() + names);
        }
        const int checked = m_nChecked;
        const bool result = Settle(decoded);
        if (memorable) {
            memo.valuesOut.assign(m_env.values.begin(), m_env.values.begin() + names);
            memo.knownOut.assign(m_env.known.begin(), m_env.known.begin() + names);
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
        std::vector<std::uint64_t>& decodedBits = m_decoder.m_decodedBits;
        decodedBits.assign(n, 0);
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
        if (!CheckDeferred()) return false;
        for (const CIrpParameter& parameter : m_protocol.parameters) {
            const long long value = m_env.values[size_t(parameter.nName)];
            if (value < parameter.nMin || value > parameter.nMax) return false;
        }
        return true;
    }

    bool CheckDeferred()
    {
        const std::vector<int>& variables = m_compiled.variables;
        std::vector<long long>& kept = m_decoder.m_deferredVariables;
        for (size_t i = 0; i < m_nDeferred; ++i) {
            // The expression sees the assigned names as they were at the field.
            const size_t at = (i + 1) * 2 * variables.size();
            for (size_t v = 0; v < variables.size(); ++v) {
                const size_t name = size_t(variables[v]);
                std::swap(kept[at - 2 * variables.size() + 2 * v], m_env.values[name]);
                std::swap(reinterpret_cast<std::uint64_t&>(kept[at - 2 * variables.size() + 2 * v + 1]),
                          m_env.known[name]);
            }
            long long value = 0;
            const bool ok = EvaluateIrp(m_protocol, *m_deferred[i].field, m_env, value) && value == m_deferred[i].value;
            for (size_t v = 0; v < variables.size(); ++v) {
                const size_t name = size_t(variables[v]);
                std::swap(kept[at - 2 * variables.size() + 2 * v], m_env.values[name]);
                std::swap(reinterpret_cast<std::uint64_t&>(kept[at - 2 * variables.size() + 2 * v + 1]),
                          m_env.known[name]);
            }
            if (!ok) return false;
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
        for (size_t i = 0; i < m_decoder.m_nWalks; ++i) {
            const CIrpWalk& walk = m_decoder.m_walks[i];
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
        if (m_decoder.m_nWalks == m_decoder.m_walks.size()) m_decoder.m_walks.emplace_back();
        CIrpWalk& walk = m_decoder.m_walks[m_decoder.m_nWalks++];
        walk = {layout, start, ok, c, m_nRecorded};
        return ok;
    }

private:
    const CIrpProtocol& m_protocol;
    const CIrpCompiled& m_compiled;
    CIrpDecoder& m_decoder;
    const std::vector<int>& m_d;
    CIrpEnv& m_env;
    CIrpCells* m_pCells;     // where decisions are noted; nullptr: not kept
    size_t m_extentFrom = 0; // the duration the extent being matched runs from
    int m_nDepth = 0;
    long m_nSteps = 0;
    std::array<CDeferred, 16> m_deferred; // the first m_nDeferred are set
    std::array<std::pair<int, size_t>, 4> m_choices{{{-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}}}; // bitspec, its choices
    size_t m_nDeferred = 0;
    CIrpFrom m_variationFrom{0, 0};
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
                at < 64 ? static_cast<long long>((bits >> at) & static_cast<std::uint64_t>(IrpMask(width))) : 0;
            at += width;
            if (!Assign(item.expr, m_protocol.bMsb ? IrpReverse(read, width) : read, width, shift)) return false;
        }
        return true;
    }

    // The closest pulse-distance symbol to the flash and gap of pair p, within tolerance; -1 when none.
    int ClosestPair(const std::vector<CIrpPairSymbol>& symbols, size_t p, double& bestError) const
    {
        const double flash = m_d[2 * p], gap = -m_d[2 * p + 1];
        int best = -1;
        int bestTerm = -1;
        for (size_t a = 0; a < symbols.size(); ++a) {
            const CIrpPairSymbol& symbol = symbols[a];
            const double ef = std::fabs(flash - symbol.dFlashUs), eg = std::fabs(gap - symbol.dGapUs);
            if (m_pCells) {
                m_pCells->Within(2 * p, 0, symbol.dFlashUs, symbol.dFlashTol, !(ef > symbol.dFlashTol));
                if (!(ef > symbol.dFlashTol))
                    m_pCells->Within(2 * p + 1, 0, symbol.dGapUs, symbol.dGapTol, !(eg > symbol.dGapTol));
            }
            if (ef > symbol.dFlashTol || eg > symbol.dGapTol) continue;
            const double error = IrpPairError(symbol, flash, gap);
            // The errors of two symbols compared: kept as their two terms.
            const int term =
                m_pCells && best >= 0 ? m_pCells->Add({-1, std::uint32_t(2 * p), &symbol, nullptr, 0, 0, false}) : -1;
            if (m_pCells && best >= 0) {
                if (bestTerm < 0)
                    bestTerm = m_pCells->Add({-1, std::uint32_t(2 * p), &symbols[size_t(best)], nullptr, 0, 0, false});
                m_pCells->Compare(term, bestTerm, error < bestError - 1e-9);
            }
            // A tie goes to the first symbol, as in the plain matcher, however the sums round.
            if (best < 0 || error < bestError - 1e-9) {
                best = static_cast<int>(a);
                bestError = error;
                bestTerm = term;
            }
        }
        return best;
    }

    // The signal's bit choices for this timing; the choice depends on the
    // timing and the two durations only, so equal timings share one table.
    CIrpBitChoices& Choices(const std::vector<CIrpPairSymbol>& symbols, const std::vector<std::vector<double>>& fast)
    {
        for (size_t i = 0; i < m_decoder.m_nBitChoices; ++i) {
            CIrpBitChoices& choices = m_decoder.m_bitChoices[i];
            bool same = choices.symbolsUs.size() == 2 * symbols.size();
            for (size_t a = 0; same && a < symbols.size(); ++a)
                same = choices.symbolsUs[2 * a] == fast[a][0] && choices.symbolsUs[2 * a + 1] == fast[a][1];
            if (same) return choices;
        }
        if (m_decoder.m_nBitChoices == m_decoder.m_bitChoices.size()) m_decoder.m_bitChoices.emplace_back();
        CIrpBitChoices& choices = m_decoder.m_bitChoices[m_decoder.m_nBitChoices++];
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

    // remaining: what is left of the duration at c; capped: a final gap,
    // scored as no more than expected.
    template <bool kNoted>
    void Score(CIrpCursor& c, double remaining, double expected, bool capped) const
    {
        c.error += m_compiled.policy.Score(capped ? std::min(remaining, expected) : remaining, expected);
        ++c.count;
        if constexpr (kNoted)
            c.nTerm = m_pCells->Add(
                {c.nTerm, std::uint32_t(c.index), nullptr, &m_compiled.policy, c.consumed, expected, capped});
    }

    // A decision on an extent's rest, which rests on the durations since
    // the extent's start as well as on this one: kept where it comes out
    // alike with this duration and that sum both within a slack of their
    // own (a later signal is held to both). decide(remaining, expected)
    // sorts into sides bounded by lines rising with expected, so the four
    // corners of the box decide for all of it.
    // Returns the slack kept (0: none, nothing is kept).
    template <class F>
    int NoteRest(const CIrpCursor& c, double remaining, double expected, F decide) const
    {
        const int side = decide(remaining, expected);
        for (const int slack : {1024, 256, 64, 16}) {
            bool alike = true;
            for (const double dr : {-slack, slack})
                for (const double de : {-slack, slack})
                    alike = alike && decide(remaining + dr, std::max(1.0, expected + de)) == side;
            if (!alike) continue;
            const std::vector<long long>& sums = m_decoder.m_pInput->sumsUs;
            const int value = std::abs(m_d[c.index]);
            m_pCells->Exact(c.index, std::max(0, value - slack + 1), value + slack - 1);
            m_pCells->Rest(m_extentFrom, c.index, sums[c.index] - sums[m_extentFrom], slack);
            return slack;
        }
        m_pCells->Drop();
        return 0;
    }

    // Whether a final gap takes the trailing rule, its decision noted.
    // most: the most an extent's rest can be (0: expected is no rest).
    template <bool kNoted>
    bool Trailing(const CIrpCursor& c, double remaining, double expected, double most) const
    {
        const CIrpMatchPolicy& policy = m_compiled.policy;
        const bool takes = policy.TakesTrailing(remaining, expected);
        if constexpr (!kNoted) return takes;
        if (most > 0) {
            const int slack =
                NoteRest(c, remaining, expected, [&](double r, double e) { return int(policy.TakesTrailing(r, e)); });
            // Scored as the rest itself, whatever it is, when the gap is
            // longer than any rest, or than this one whatever the slack moves.
            if (takes && remaining >= most)
                m_pCells->Side(c.index, c.consumed + most, true);
            else if (takes && !(slack > 0 && remaining - expected >= 2 * slack + 2))
                m_pCells->Drop();
            return takes;
        }
        const bool part = remaining >= expected * policy.dTrailingFraction;
        m_pCells->Side(c.index, c.consumed + expected * policy.dTrailingFraction, part);
        if (!part) m_pCells->Side(c.index, c.consumed + policy.dTrailingUs, remaining >= policy.dTrailingUs);
        return takes;
    }

    // most: the most an extent's rest can be (0: expected is no rest):
    // what a rest decides is noted as such, and a rest that goes into the
    // time or the error otherwise than as zero keeps nothing.
    bool Duration(CIrpCursor& c, bool flash, double expected, bool trailing, double most = 0)
    {
        // Noting is out of line, so that the plain match keeps its inlined compares.
        return m_pCells ? DurationNoted(c, flash, expected, trailing, most)
                        : DurationOf<false>(c, flash, expected, trailing, most);
    }

    [[gnu::noinline]] bool DurationNoted(CIrpCursor& c, bool flash, double expected, bool trailing, double most)
    {
        return DurationOf<true>(c, flash, expected, trailing, most);
    }

    template <bool kNoted>
    [[gnu::always_inline]] bool DurationOf(CIrpCursor& c, bool flash, double expected, bool trailing, double most)
    {
        if (expected <= 0) return true;
        const CIrpMatchPolicy& policy = m_compiled.policy;
        if (c.index >= m_d.size()) {
            // A capture may stop before the final gap; never before a flash.
            if (flash) return false;
            if (kNoted && most > 0) m_pCells->Drop();
            c.time += expected;
            return true;
        }
        const int value = m_d[c.index];
        if ((value > 0) != flash) {
            // A frame's leading gap is the end of whatever came before it; a
            // piece shorter than the tolerance went into its neighbour.
            if (kNoted && most > 0 && c.consumed == 0) m_pCells->Drop();
            if (c.consumed == 0 && ((!flash && c.bFrameStart) || expected < policy.dAbsorbedUs)) {
                c.time += expected;
                return true;
            }
            return false;
        }
        c.bFrameStart = false;
        const double remaining = std::abs(value) - c.consumed;
        if (!flash && trailing && Trailing<kNoted>(c, remaining, expected, most)) {
            Score<kNoted>(c, remaining, expected, true);
            c.time += remaining;
            ++c.index;
            c.consumed = 0;
            return true;
        }
        const bool fits = policy.Fits(remaining, expected);
        if constexpr (kNoted) {
            if (most > 0) {
                NoteRest(c, remaining, expected, [&](double r, double e) {
                    return policy.Fits(r, e) ? 0 : r > e ? 1 : -1;
                });
                if (fits) m_pCells->Drop();
            } else {
                m_pCells->Within(c.index, c.consumed, expected, policy.Tolerance(expected), fits);
            }
        }
        if (fits) {
            Score<kNoted>(c, remaining, expected, false);
            c.time += remaining;
            ++c.index;
            c.consumed = 0;
            return true;
        }
        if constexpr (kNoted) {
            if (most > 0) {
                NoteRest(c, remaining, expected, [](double r, double e) { return int(r > e); });
                if (remaining > expected) m_pCells->Drop();
            } else {
                m_pCells->Side(c.index, c.consumed + expected, remaining > expected);
            }
        }
        if (remaining > expected) {
            // Part of a longer duration: the next item must be of its sign.
            c.consumed += expected;
            c.time += expected;
            return true;
        }
        return false;
    }

    bool Item(const CIrpItem& item, int bitspec, const CIrpFrom& from, CIrpCursor& c, bool trailing)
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
            m_extentFrom = from.nIndex;
            return Duration(c, false, std::max(1.0, us - (c.time - from.dTime)), true, std::max(1.0, us));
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
        case EIrpItem::Variation: {
            // The alternative's items belong to the enclosing stream (an empty
            // one dropped it before it was entered).
            const CIrpStream& alternative = item.stream[size_t(m_nPart)];
            CIrpFrom start = from;
            for (size_t i = 0; i < alternative.items.size(); ++i) {
                const CIrpItem& inner = alternative.items[i];
                if (!Item(inner, bitspec, start, c, trailing && i + 1 == alternative.items.size())) return false;
                if (inner.kind == EIrpItem::Extent) start = {c.time, c.index};
            }
            m_variationFrom = start; // where the enclosing stream's next extent runs from
            return true;
        }
        }
        return false;
    }

    // The closest alternative at c; one that ends inside a duration only
    // wins when none ends cleanly: that is a bi-phase half merged with the next.
    int BestSymbol(int bitspec, CIrpCursor& c)
    {
        const CIrpBitspec& symbols = m_protocol.bitspecs[size_t(bitspec)];
        const std::vector<std::vector<double>>& fast = m_compiled.symbolUs[size_t(bitspec)];
        int best = -1;
        CIrpCursor bestCursor;
        for (size_t a = 0; a < symbols.symbols.size(); ++a) {
            CIrpCursor trial = c;
            if (!fast.empty()) {
                bool ok = true;
                for (double us : fast[a])
                    if (!(ok = Duration(trial, us > 0, std::fabs(us), false))) break;
                if (!ok) continue;
            } else if (!Symbol(symbols.symbols[a], bitspec, trial)) {
                continue;
            }
            const bool clean = trial.consumed == 0;
            const bool bestClean = best >= 0 && bestCursor.consumed == 0;
            if (m_pCells && best >= 0 && clean == bestClean)
                m_pCells->Compare(trial.nTerm, bestCursor.nTerm, trial.error < bestCursor.error - 1e-9);
            if (best < 0 || (clean && !bestClean) || (clean == bestClean && trial.error < bestCursor.error - 1e-9)) {
                best = static_cast<int>(a);
                bestCursor = trial;
            }
        }
        if (best >= 0) c = bestCursor;
        return best;
    }

    // A bitfield of known value inside a symbol: the symbols of its bits.
    bool Sent(const CIrpExpr& field, int bitspec, CIrpCursor& c)
    {
        long long value = 0, width = 0;
        if (bitspec < 0 || !EvaluateIrp(m_protocol, field, m_env, value) || !Value(field.args[1], width) || width < 0 ||
            width > 63)
            return false;
        const CIrpBitspec& symbols = m_protocol.bitspecs[size_t(bitspec)];
        const int k = symbols.nBitsPerSymbol;
        if (width % k != 0) return false;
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

    // Bitfields items[first, end) in a row under a bitspec of several bits
    // a symbol, some not whole symbols: the run's bits read symbol by
    // symbol, then dealt to the fields in the order they are sent.
    bool Run(const CIrpStream& stream, size_t first, size_t end, int bitspec, CIrpCursor& c)
    {
        const int k = m_protocol.bitspecs[size_t(bitspec)].nBitsPerSymbol;
        long long total = 0;
        for (size_t i = first; i < end; ++i) {
            if (stream.items[i].kind != EIrpItem::Bitfield) continue;
            const CIrpExpr& field = stream.items[i].expr;
            long long width = 0, shift = 0;
            if (!Value(field.args[1], width) || !Value(field.args[2], shift) || width < 0 || width > 63 || shift < 0 ||
                shift + width > 63)
                return false;
            total += width;
        }
        if (total % k != 0 || total > kMaxRunBits) return false;
        std::array<unsigned char, kMaxRunBits> bits;
        long long at = 0;
        for (long long j = 0; j < total; j += k) {
            const int best = BestSymbol(bitspec, c);
            if (best < 0) return false;
            for (int t = 0; t < k; ++t)
                bits[size_t(at++)] = static_cast<unsigned char>((best >> (m_protocol.bMsb ? k - 1 - t : t)) & 1);
        }
        at = 0;
        const CIrpFrom from{c.time, c.index};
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
                value = m_protocol.bMsb ? (value << 1) | bits[size_t(at)]
                                        : value | (static_cast<long long>(bits[size_t(at)]) << t);
            if (!Assign(item.expr, value, width, shift)) return false;
        }
        return true;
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
                        known = {bitspec, size_t(choices - m_decoder.m_bitChoices.data())};
                    }
                    choices = &m_decoder.m_bitChoices[known.second];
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
                    if (best[p] == -2) best[p] = static_cast<signed char>(ClosestPair(pairSymbols, p, bestError[p]));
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
                if (m_pCells)
                    for (size_t q = first; q < p; ++q)
                        c.nTerm = m_pCells->Add(
                            {c.nTerm, std::uint32_t(2 * q), &pairSymbols[size_t(chosen[q])], nullptr, 0, 0, false});
                if (p != first) c.bFrameStart = false;
                c.index = 2 * p;
                c.time = time;
                c.error = error;
                c.count += static_cast<int>(2 * (p - first));
                if (j == symbolCount) break;
            }
            const int best = BestSymbol(bitspec, c);
            if (best < 0) return false;
            if (m_protocol.bMsb)
                value = (value << k) | best;
            else
                value |= static_cast<long long>(best) << (j * k);
        }
        if (m_bRecording) {
            // Kept in the order the symbols came, whatever the bit order.
            const long long inOrder = m_protocol.bMsb ? IrpReverse(value, width) : value;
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
        const long long mask = IrpMask(width);
        m_bAnyBits = true;
        long long named = target.op == EIrpOp::Name ? target.nValue : -1, up = 0;
        if (named < 0) IrpShiftedName(target, named, up);
        if (named >= 0 && m_protocol.definitionOf[size_t(named)] < 0) {
            long long raw = field.bReverse ? IrpReverse(value, width) : value;
            if (field.bComplement) raw = ~raw & mask;
            // A name moved up: the bits below its move are zeros, the rest its own.
            const long long low = std::min(width, std::max(0LL, up - shift));
            if (raw & IrpMask(low)) return false;
            m_nChecked += static_cast<int>(low);
            const long long at = shift + low - up;
            const auto bits = (static_cast<std::uint64_t>(raw) >> low) << at;
            const auto bitMask = static_cast<std::uint64_t>(IrpMask(width - low)) << at;
            const size_t name = static_cast<size_t>(named);
            auto& current = reinterpret_cast<std::uint64_t&>(m_env.values[name]);
            const std::uint64_t overlap = m_env.known[name] & bitMask;
            if ((current ^ bits) & overlap) return false;
            m_nChecked += IrpCountBits(overlap);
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
        // The assigned names' values now, for the check at the frame's end.
        const std::vector<int>& variables = m_compiled.variables;
        std::vector<long long>& kept = m_decoder.m_deferredVariables;
        if (kept.size() < m_deferred.size() * 2 * variables.size())
            kept.resize(m_deferred.size() * 2 * variables.size());
        for (size_t v = 0; v < variables.size(); ++v) {
            const size_t name = size_t(variables[v]);
            kept[(m_nDeferred * variables.size() + v) * 2] = m_env.values[name];
            kept[(m_nDeferred * variables.size() + v) * 2 + 1] = static_cast<long long>(m_env.known[name]);
        }
        m_deferred[m_nDeferred++] = {&field, value, width};
        return true;
    }
};

} // namespace

void CIrpDecoder::Begin(const CIrpInput& input)
{
    m_pInput = &input;
    m_nBitChoices = 0;
    m_nWalks = 0;
    // Serial numbers are handed out in order: protocols compiled together
    // take slots of their own up to this many.
    if (m_finishMemo.empty()) m_finishMemo.resize(512);
}

bool DecodeIrp(const CIrpProtocol& protocol, const CIrpCompiled& compiled, const CIrpInput& input, CIrpDecoder& decoder,
               CIrpDecoded& decoded)
{
    decoder.Begin(input);
    return decoder.Decode(protocol, compiled, decoded);
}

bool CIrpDecoder::Decode(const CIrpProtocol& protocol, const CIrpCompiled& compiled, CIrpDecoded& decoded,
                         const std::uint64_t* pPassed)
{
    const CIrpInput& input = *m_pInput;
    if (!compiled.bDecodable || input.durations.empty()) return false;
    const std::vector<int>& d = input.durations;
    const CIrpShape& shape = compiled.shape;
    const size_t repeatItems = shape.pRepeat ? shape.pRepeat->items.size() : 0;
    // A leader of durations only may be missing from a capture that starts
    // after it; the repeated frames then stand alone.
    const int attempts = compiled.bPrefixIsLeader ? 2 : 1;
    for (int attempt = 0; attempt < attempts; ++attempt)
        for (const size_t& start : input.starts) {
            const bool skipLeader = attempt == 1;
            const size_t at = static_cast<size_t>(&start - input.starts.data());
            if (pPassed ? (*pPassed & IrpStartBit(at, skipLeader)) == 0
                        : !IrpMayMatchAt(compiled, input, at, skipLeader))
                continue;
            for (long long combination = 0; combination < compiled.nWidthCombinations; ++combination) {
                decoded.env.Reset(protocol.names.size());
                // A width that is a parameter: each value of its range in turn.
                long long rest = combination;
                for (int p : compiled.widthParameters) {
                    const CIrpParameter& parameter = protocol.parameters[size_t(p)];
                    const long long span = parameter.nMax - parameter.nMin + 1;
                    decoded.env.Set(parameter.nName, parameter.nMin + rest % span);
                    rest /= span;
                }
                CMatcher matcher(protocol, compiled, *this, decoded.env);
                CIrpCursor c;
                c.index = start;
                int frames = 0;
                bool inRepeatRegion = false;
                bool ok = true;
                bool finished = false;
                if (shape.nPrefixItems > 0 && !skipLeader) {
                    // A prefix sent no times (`(...)0`) reads nothing.
                    ok = shape.nPrefixCopies == 0 || matcher.FirstFrame(*shape.pPrefix, shape.nPrefixItems,
                                                                        shape.nBitspec, compiled.nPrefixLayout, c);
                    for (int copy = 1; ok && copy < shape.nPrefixCopies; ++copy) {
                        c.bFrameStart = true;
                        ok = matcher.Items(*shape.pPrefix, shape.nPrefixItems, shape.nBitspec, c, true);
                    }
                    if (!ok) continue;
                    // A prefix of durations or constant fields only (a leader, a
                    // start frame) leaves the values to the first repeated frame.
                    if (matcher.m_bAnyBits && (!shape.pRepeat || matcher.AnyParameterRead())) {
                        if (!matcher.Finish(decoded)) continue;
                        finished = true;
                    }
                    frames = 1;
                }
                if (skipLeader) frames = 0;
                int repeatFrames = 0;
                const bool introSendsRepeat =
                    shape.pRepeat && (!shape.bVariations || !matcher.Dropped(*shape.pRepeat, 0, repeatItems));
                while (shape.pRepeat && c.index < d.size()) {
                    matcher.m_nPart = introSendsRepeat && repeatFrames < shape.nIntroCopies ? 0 : 1;
                    CIrpCursor trial = c;
                    trial.bFrameStart = true;
                    m_savedValues.assign(decoded.env.values.begin(), decoded.env.values.end());
                    m_savedKnown.assign(decoded.env.known.begin(), decoded.env.known.end());
                    const int checked = matcher.m_nChecked;
                    // The first frame of protocols without a prefix starts afresh.
                    const bool fresh = frames == 0 && repeatFrames == 0 && (shape.nPrefixItems == 0 || skipLeader);
                    const bool reopen = compiled.bRepeatReopens && finished && repeatFrames == 0;
                    if (reopen) {
                        m_savedDefaulted.assign(decoded.defaulted.begin(), decoded.defaulted.end());
                        matcher.Reopen();
                    }
                    bool frameOk =
                        (fresh ? matcher.FirstFrame(*shape.pRepeat, repeatItems, shape.nRepeatBitspec,
                                                    compiled.nRepeatLayout, trial)
                               : matcher.Items(*shape.pRepeat, repeatItems, shape.nRepeatBitspec, trial, true)) &&
                        trial.consumed == 0 && trial.index > c.index;
                    frameOk = frameOk && (reopen     ? matcher.SettleEnding(decoded, m_savedValues, m_savedKnown)
                                          : finished ? matcher.CheckDeferred()
                                                     : matcher.Finish(decoded));
                    if (!frameOk) {
                        std::copy(m_savedValues.begin(), m_savedValues.end(), decoded.env.values.begin());
                        std::copy(m_savedKnown.begin(), m_savedKnown.end(), decoded.env.known.begin());
                        if (reopen)
                            std::copy(m_savedDefaulted.begin(), m_savedDefaulted.end(), decoded.defaulted.begin());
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
                if (!finished || c.consumed != 0 || frames == 0) continue;
                // The ending, when the capture holds it: it may stop before.
                bool endingRead = false;
                if (c.index < d.size() && (shape.bRepeatInEnding || shape.nEndingItems > 0)) {
                    matcher.m_nPart = 2;
                    CIrpCursor trial = c;
                    trial.bFrameStart = true;
                    m_savedValues.assign(decoded.env.values.begin(), decoded.env.values.end());
                    m_savedKnown.assign(decoded.env.known.begin(), decoded.env.known.end());
                    m_savedDefaulted.assign(decoded.defaulted.begin(), decoded.defaulted.end());
                    const int checked = matcher.m_nChecked;
                    if (compiled.bEndingReads) matcher.Reopen();
                    bool endingOk = !shape.bRepeatInEnding ||
                                    matcher.Items(*shape.pRepeat, repeatItems, shape.nRepeatBitspec, trial, true);
                    if (endingOk && shape.nEndingItems > 0)
                        endingOk = matcher.Items(*shape.pEnding, shape.nEndingFirst, shape.nEndingItems, shape.nBitspec,
                                                 trial, true);
                    endingOk = endingOk && trial.consumed == 0 && trial.index > c.index &&
                               (compiled.bEndingReads ? matcher.SettleEnding(decoded, m_savedValues, m_savedKnown)
                                                      : matcher.CheckDeferred());
                    if (endingOk) {
                        c = trial;
                        endingRead = true;
                    } else {
                        std::copy(m_savedValues.begin(), m_savedValues.end(), decoded.env.values.begin());
                        std::copy(m_savedKnown.begin(), m_savedKnown.end(), decoded.env.known.begin());
                        std::copy(m_savedDefaulted.begin(), m_savedDefaulted.end(), decoded.defaulted.begin());
                        matcher.m_nChecked = checked;
                    }
                }
                // The frames must be most of what was captured.
                if ((c.index - start) * 2 < std::min(d.size(), input.nCoverageBase)) continue;
                decoded.nStart = start;
                decoded.nEnd = c.index;
                decoded.nFrames = frames;
                decoded.nChecked = matcher.m_nChecked;
                decoded.dError = c.count > 0 ? c.error / c.count : 0;
                decoded.nCompared = c.count;
                decoded.nLastTerm = c.nTerm;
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

} // namespace ircode
