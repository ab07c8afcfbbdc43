// The buckets of the flash axis and the look-up per signal.
#include "ircode/protocols/ProtocolScreen.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "ircode/protocols/IrpCells.h"
#include "ircode/protocols/IrpCompile.h"
#include "ircode/protocols/IrpDecoder.h"
#include "ircode/protocols/ProtocolEntry.h"

namespace ircode {

namespace {

bool Reaches(const CIrpFlashBounds& b, double low, double high) { return b.dLowUs <= high && b.dHighUs >= low; }

// IrpFlashWithin with the gap tests it makes noted; the flash's range is
// noted by the caller, for all the entries at once.
bool FlashWithinNoted(const CIrpFlashBounds* first, const CIrpFlashBounds* last, const std::vector<int>& d,
                      size_t start, CIrpCells& cells)
{
    const int us = d[start];
    const bool gapKnown = start + 1 < d.size();
    for (const CIrpFlashBounds* f = first; f != last; ++f) {
        if (!(us >= f->dLowUs && us <= f->dHighUs)) continue;
        if (!gapKnown || f->dMinGapUs <= 0) return true;
        const bool long_ = -d[start + 1] >= f->dMinGapUs;
        cells.Side(start + 1, f->dMinGapUs, long_);
        if (long_) return true;
    }
    return false;
}

// IrpMayEndAt with its decisions noted: an extent's rest rests on the
// durations before, so only a gap that takes the trailing rule whatever
// they were is kept.
bool MayEndAtNoted(const CIrpFrameEnd& end, const CIrpMatchPolicy& policy, const CIrpInput& input, size_t start,
                   CIrpCells& cells)
{
    const bool result = IrpMayEndAt(end, policy, input, start);
    if (end.nCount == 0) return result;
    const std::vector<int>& d = input.durations;
    const size_t last = start + size_t(end.nCount) - 1;
    if (last >= d.size()) return result;
    const double measured = -d[last];
    if (d[last] > 0) {
        cells.Drop();
        return result;
    }
    if (end.bExtent) {
        // The rest is measured from sums a later signal has too: the test is made again on it.
        if (end.bTrailing && measured >= policy.dTrailingUs)
            cells.Side(last, policy.dTrailingUs, true);
        else
            cells.Again(end, policy, start, result);
        return result;
    }
    if (end.bTrailing) {
        const bool part = measured >= end.dUs * policy.dTrailingFraction;
        cells.Side(last, end.dUs * policy.dTrailingFraction, part);
        if (part) return result;
        const bool long_ = measured >= policy.dTrailingUs;
        cells.Side(last, policy.dTrailingUs, long_);
        if (long_) return result;
    }
    cells.Within(last, 0, end.dUs, policy.Tolerance(end.dUs), result);
    return result;
}

} // namespace

void CProtocolScreen::Build(const CEntries& entries)
{
    m_first.assign(kBuckets, {});
    m_repeat.assign(kBuckets, {});
    m_compiled.assign(entries.size(), nullptr);
    m_bounds.clear();
    m_edges[0].clear();
    m_edges[1].clear();
    // A flash us holds a bound from ceil(low) to floor(high), compared exactly.
    const auto edges = [&](std::vector<CEdge>& to, int count, int reach, const std::vector<CIrpFlashBounds>& bounds) {
        for (const CIrpFlashBounds& b : bounds) {
            to.push_back({static_cast<int>(std::clamp(std::ceil(b.dLowUs), 0.0, double(INT_MAX))), count, reach});
            to.push_back({static_cast<int>(std::clamp(std::floor(b.dHighUs) + 1, 0.0, double(INT_MAX))), count, reach});
        }
    };
    // The row of an entry whose bounds (none: any flash) reach the bucket [low, high].
    auto add = [&](std::vector<CRow>& rows, std::uint32_t e, int count, int reach,
                   const std::vector<CIrpFlashBounds>& bounds, double low, double high) {
        const auto first = std::uint32_t(m_bounds.size());
        for (const CIrpFlashBounds& b : bounds)
            if (Reaches(b, low, high)) m_bounds.push_back(b);
        if (bounds.empty() || m_bounds.size() > first)
            rows.push_back({e, count, reach, first, std::uint32_t(m_bounds.size()), bounds.empty()});
    };
    for (std::uint32_t e = 0; e < entries.size(); ++e) {
        const CProtocolEntry& entry = *entries[e];
        const CIrpCompiled& compiled = entry.compiled;
        m_compiled[e] = &compiled;
        if (entry.meta.bNotDecodable || !compiled.bDecodable) continue;
        edges(m_edges[0], compiled.nFrameCount, compiled.nFrameReach, compiled.firstFlashes);
        if (compiled.bPrefixIsLeader)
            edges(m_edges[1], compiled.nRepeatFrameCount, compiled.nRepeatFrameReach, compiled.repeatFirstFlashes);
        for (int b = 0; b < kBuckets; ++b) {
            const double low = double(b) * kBucketUs;
            const double high = b + 1 == kBuckets ? 1e18 : low + kBucketUs;
            add(m_first[size_t(b)], e, compiled.nFrameCount, compiled.nFrameReach, compiled.firstFlashes, low, high);
            if (compiled.bPrefixIsLeader)
                add(m_repeat[size_t(b)], e, compiled.nRepeatFrameCount, compiled.nRepeatFrameReach,
                    compiled.repeatFirstFlashes, low, high);
        }
    }
    for (std::vector<CEdge>& sorted : m_edges) std::stable_sort(sorted.begin(), sorted.end());
}

void CProtocolScreen::NoteFlash(const CIrpInput& input, size_t at, CIrpCells& cells) const
{
    const size_t start = input.starts[at];
    const int flash = input.durations[start];
    const int counted = input.frameCounts[at];
    int low = 0, high = INT_MAX;
    for (const std::vector<CEdge>& edges : m_edges) {
        const auto passes = [&](const CEdge& edge) {
            return IrpFitsFrameCount(edge.nCount, counted) && IrpReaches(edge.nReach, counted);
        };
        const auto above = std::upper_bound(edges.begin(), edges.end(), CEdge{flash, 0, 0});
        for (auto e = above; e != edges.end(); ++e)
            if (passes(*e)) {
                high = std::min(high, e->nUs - 1);
                break;
            }
        for (auto e = above; e != edges.begin();)
            if (passes(*--e)) {
                low = std::max(low, e->nUs);
                break;
            }
    }
    cells.Exact(start, low, high);
}

void CProtocolScreen::Candidates(const CIrpInput& input, std::vector<std::uint32_t>& out,
                                 std::vector<std::uint64_t>& passed, std::vector<std::uint32_t>& stamps,
                                 std::uint32_t& stamp, CIrpCells* cells) const
{
    out.clear();
    if (input.durations.empty() || m_first.empty()) return;
    if (stamps.size() < m_compiled.size()) stamps.resize(m_compiled.size(), 0);
    if (passed.size() < m_compiled.size()) passed.resize(m_compiled.size(), 0);
    if (++stamp == 0) {
        std::fill(stamps.begin(), stamps.end(), 0);
        stamp = 1;
    }
    // Every start is asked, so that the mask is whole and the match asks none again.
    for (size_t at = 0; at < input.starts.size(); ++at) {
        const int flash = input.durations[input.starts[at]];
        const int counted = input.frameCounts[at];
        const size_t bucket = size_t(std::clamp(flash / kBucketUs, 0, kBuckets - 1));
        const size_t start = input.starts[at];
        // Between two edges the same bounds hold the flash, whichever bucket it falls in.
        if (cells) NoteFlash(input, at, *cells);
        // IrpMayMatchAt's tests, the flash's among the bounds that reach the bucket only.
        for (bool skipLeader : {false, true})
            for (const CRow& row : (skipLeader ? m_repeat : m_first)[bucket]) {
                if (!IrpFitsFrameCount(row.nCount, counted) || !IrpReaches(row.nReach, counted)) continue;
                const CIrpFlashBounds* bounds = m_bounds.data() + row.nBounds;
                const CIrpFlashBounds* boundsEnd = m_bounds.data() + row.nBoundsEnd;
                if (!row.bAny && !(cells ? FlashWithinNoted(bounds, boundsEnd, input.durations, start, *cells)
                                         : IrpFlashWithin(bounds, boundsEnd, input.durations, start)))
                    continue;
                const CIrpCompiled& compiled = *m_compiled[row.nEntry];
                const CIrpFrameEnd& end = skipLeader ? compiled.repeatFrameEnd : compiled.frameEnd;
                if (!(cells ? MayEndAtNoted(end, compiled.policy, input, start, *cells)
                            : IrpMayEndAt(end, compiled.policy, input, start)))
                    continue;
                const std::uint32_t e = row.nEntry;
                if (stamps[e] != stamp) {
                    stamps[e] = stamp;
                    passed[e] = 0;
                    out.push_back(e);
                }
                passed[e] |= IrpStartBit(at, skipLeader);
            }
    }
    std::sort(out.begin(), out.end());
}

} // namespace ircode
