// Keeping a decode's fits with its cells, and finding the kept decode a
// later signal falls within.
#include "ircode/protocols/FitReuse.h"

#include <cmath>

namespace ircode {

CIrpCells* CFitReuse::Begin(const CIrpInput& input)
{
    m_pInput = &input;
    m_nNoted = 0;
    if (m_nLookups >= kSparse && m_nFound * 4 < m_nLookups && m_nLookups % kSparse != 0) return nullptr;
    m_cells.Begin(input.durations);
    return &m_cells;
}

void CFitReuse::Note(const CRankedMatch& ranked, const CIrpDecoded& decoded, double frequencyHz)
{
    if (m_noted.size() == m_nNoted) m_noted.emplace_back();
    CFit& fit = m_noted[m_nNoted++];
    fit.fit = *ranked.pFit;
    fit.values = *ranked.pValues;
    fit.ranked = ranked;
    fit.nTerm = decoded.nLastTerm;
    fit.nCompared = decoded.nCompared;
    // As the matcher adds it.
    fit.bCarrier = m_pInput->nCarrierHz > 0 && frequencyHz > 0;
    fit.dCarrierError = fit.bCarrier ? std::fabs(m_pInput->nCarrierHz - frequencyHz) / frequencyHz : 0;
}

void CFitReuse::Keep(std::uint64_t table, const CIrpInput& input)
{
    // Decisions the cells could not hold keep the decode for the same
    // durations only (a learned code read again: its rests are exact).
    const bool exact = !m_cells.Kept();
    if (!exact) {
        m_roots.clear();
        for (size_t i = 0; i < m_nNoted; ++i) m_roots.push_back(m_noted[i].nTerm);
        m_cells.Compact(m_roots);
        for (size_t i = 0; i < m_nNoted; ++i) m_noted[i].nTerm = m_roots[i];
    }
    if (m_slots.size() < kSlots) m_slots.resize(kSlots);
    CSlot& slot = m_slots[m_nNext];
    slot.nTable = 0;
    slot.bExact = exact;
    if (exact) slot.durations = input.durations;
    std::swap(slot.cells, m_cells);
    slot.starts = input.starts;
    slot.frameCounts = input.frameCounts;
    slot.nRepeatStart = input.nRepeatStart;
    slot.nCoverageBase = input.nCoverageBase;
    slot.nCarrierHz = input.nCarrierHz;
    std::swap(slot.fits, m_noted);
    slot.strengths.clear();
    slot.nFits = m_nNoted;
    m_nNoted = 0;
    // Summed again from the signal itself, the errors must come out as
    // the matcher's did: a term it summed and the cells missed keeps
    // nothing.
    if (!exact) {
        if (!Ranked(slot, input, m_again)) return;
        for (size_t i = 0; i < slot.nFits; ++i)
            if (m_again[i].dError != slot.fits[i].ranked.dError) return;
    }
    slot.nTable = table;
    m_nLast = m_nNext;
    m_nNext = (m_nNext + 1) % kSlots;
}

bool CFitReuse::Ranked(const CSlot& slot, const CIrpInput& input, std::vector<CRankedMatch>& ranked)
{
    if (slot.bExact ? slot.durations != input.durations : !slot.cells.Holds(input, m_sums)) return false;
    ranked.clear();
    for (size_t i = 0; i < slot.nFits; ++i) {
        const CFit& fit = slot.fits[i];
        CRankedMatch r = fit.ranked;
        r.pFit = &fit.fit;
        r.pValues = &fit.values;
        if (slot.bExact) {
            ranked.push_back(r);
            continue;
        }
        const double sum = fit.nTerm < 0 ? 0.0 : m_sums[size_t(fit.nTerm)];
        r.dError = fit.nCompared > 0 ? sum / fit.nCompared : 0;
        if (fit.bCarrier) r.dError += fit.dCarrierError;
        ranked.push_back(r);
    }
    return true;
}

bool CFitReuse::Reuse(std::uint64_t table, const CIrpInput& input, std::vector<CRankedMatch>& ranked,
                      std::vector<signed char>*& strengths)
{
    if (++m_nLookups == 64 * kSparse) {
        m_nLookups /= 2;
        m_nFound /= 2;
    }
    // The slot found last first: a held key finds its own there.
    for (size_t k = 0; k < m_slots.size(); ++k) {
        CSlot& slot = m_slots[(m_nLast + k) % m_slots.size()];
        if (slot.nTable != table || slot.nCarrierHz != input.nCarrierHz || slot.nRepeatStart != input.nRepeatStart ||
            slot.nCoverageBase != input.nCoverageBase || slot.starts != input.starts ||
            slot.frameCounts != input.frameCounts)
            continue;
        if (Ranked(slot, input, ranked)) {
            ++m_nFound;
            ++m_nReused;
            m_nLast = (m_nLast + k) % m_slots.size();
            strengths = &slot.strengths;
            return true;
        }
    }
    return false;
}

} // namespace ircode
