// The ranges a decode's comparisons leave each duration, and the error
// sums a later signal is held to.
#include "ircode/protocols/IrpCells.h"

#include "ircode/protocols/IrpCompile.h"

#include <cstdlib>
#include <map>
#include <tuple>

namespace ircode {

void CIrpCells::Begin(const std::vector<int>& durations)
{
    m_pDurations = &durations;
    m_lo.assign(durations.size(), 0);
    m_hi.assign(durations.size(), INT_MAX);
    m_terms.clear();
    m_compares.clear();
    m_again.clear();
    m_rests.clear();
    m_bKept = true;
}

void CIrpCells::Side(size_t i, double bound, bool above)
{
    const long long value = std::abs((*m_pDurations)[i]);
    const double clamped = std::clamp(bound, -4.0, double(INT_MAX) - 4);
    if (above) {
        const long long least = std::min(value, static_cast<long long>(std::ceil(clamped)) + 1);
        m_lo[i] = std::max(m_lo[i], static_cast<int>(std::max(0LL, least)));
    } else {
        const long long most = std::max(value, static_cast<long long>(std::floor(clamped)) - 1);
        m_hi[i] = std::min(m_hi[i], static_cast<int>(std::min<long long>(INT_MAX, most)));
    }
}

void CIrpCells::Within(size_t i, double consumed, double expected, double tolerance, bool fitted)
{
    const double measured = std::abs((*m_pDurations)[i]) - consumed;
    if (fitted) {
        Side(i, consumed + expected - tolerance, true);
        Side(i, consumed + expected + tolerance, false);
    } else if (measured > expected) {
        Side(i, consumed + expected + tolerance, true);
    } else {
        Side(i, consumed + expected - tolerance, false);
    }
}

void CIrpCells::Compact(std::vector<int>& roots)
{
    std::vector<int> place(m_terms.size(), -1);
    const auto mark = [&](int term) {
        for (; term >= 0 && place[size_t(term)] == -1; term = m_terms[size_t(term)].nParent) place[size_t(term)] = 0;
    };
    for (int root : roots) mark(root);
    for (const CCompare& compare : m_compares) {
        mark(compare.nA);
        mark(compare.nB);
    }
    // Parents come before their terms, so numbering in order keeps that.
    // Protocols that walk alike sum alike terms (the NEC family's bits):
    // a term the same as one kept, on the same parent, is that one.
    std::vector<CIrpErrorTerm> kept;
    // Alike by what the value reads: a pair's symbol, a duration's
    // policy offset, consumed and expected.
    std::map<std::tuple<int, std::uint32_t, bool, double, double, double, double, bool>, int> known;
    for (size_t t = 0; t < m_terms.size(); ++t) {
        if (place[t] < 0) continue;
        CIrpErrorTerm term = m_terms[t];
        if (term.nParent >= 0) term.nParent = place[size_t(term.nParent)];
        const auto [at, added] = known.try_emplace(
            term.pPair ? std::tuple{term.nParent, term.nIndex, true, term.pPair->dFlashUs, term.pPair->dGapUs,
                                    term.pPair->dFlashScale, term.pPair->dGapScale, false}
                       : std::tuple{term.nParent, term.nIndex, false, term.pPolicy->dScoreOffsetUs, term.dConsumed,
                                    term.dExpected, 0.0, term.bCapped},
            static_cast<int>(kept.size()));
        place[t] = at->second;
        if (added) kept.push_back(term);
    }
    const auto renumber = [&](int term) { return term < 0 ? -1 : place[size_t(term)]; };
    for (int& root : roots) root = renumber(root);
    for (CCompare& compare : m_compares) {
        compare.nA = renumber(compare.nA);
        compare.nB = renumber(compare.nB);
    }
    m_terms = std::move(kept);
}

bool CIrpCells::Holds(const CIrpInput& input, std::vector<double>& sums) const
{
    const std::vector<int>& durations = input.durations;
    const size_t n = durations.size();
    if (n != m_lo.size()) return false;
    // Sixteen at a time without a branch: the loop runs on vectors, and
    // most signals another decode kept are told apart in the first few.
    const int* d = durations.data();
    const int* lo = m_lo.data();
    const int* hi = m_hi.data();
    for (size_t first = 0; first < n; first += 16) {
        unsigned outside = 0;
        for (size_t i = first; i < std::min(n, first + 16); ++i) {
            const int value = d[i] < 0 ? -d[i] : d[i];
            outside |= unsigned(value < lo[i]) | unsigned(value > hi[i]);
        }
        if (outside) return false;
    }
    // The matcher sums the same durations in another order: a microsecond of margin.
    for (const CRest& rest : m_rests)
        if (std::llabs(input.sumsUs[rest.nTo] - input.sumsUs[rest.nFrom] - rest.nSum) > rest.nSlack - 1) return false;
    for (const CAgain& again : m_again)
        if (IrpMayEndAt(*again.pEnd, *again.pPolicy, input, again.nStart) != again.bResult) return false;
    // Summed in the matcher's order: each term onto its parent's sum. A
    // parent is mostly the term just before: its sum stays in a register
    // rather than going through memory for each term.
    sums.resize(m_terms.size());
    double last = 0.0;
    for (size_t t = 0; t < m_terms.size(); ++t) {
        const CIrpErrorTerm& term = m_terms[t];
        const double value = term.Value(durations);
        const double parent = term.nParent < 0                ? 0.0
                              : size_t(term.nParent) + 1 == t ? last
                                                              : sums[size_t(term.nParent)];
        last = parent + value;
        sums[t] = last;
    }
    const auto sum = [&](int term) { return term < 0 ? 0.0 : sums[size_t(term)]; };
    for (const CCompare& compare : m_compares)
        if ((sum(compare.nA) < sum(compare.nB) - 1e-9) != compare.bLess) return false;
    return true;
}

} // namespace ircode
