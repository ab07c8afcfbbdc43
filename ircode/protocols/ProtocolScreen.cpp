// The buckets of the flash axis and the look-up per signal.
#include "ircode/protocols/ProtocolScreen.h"

#include <algorithm>

#include "ircode/protocols/IrpCompile.h"
#include "ircode/protocols/IrpDecoder.h"
#include "ircode/protocols/ProtocolEntry.h"

namespace {

bool Reaches(const CIrpFlashBounds& b, double low, double high) { return b.dLowUs <= high && b.dHighUs >= low; }

} // namespace

void CProtocolScreen::Build(const CEntries& entries)
{
    m_first.assign(kBuckets, {});
    m_repeat.assign(kBuckets, {});
    m_compiled.assign(entries.size(), nullptr);
    m_bounds.clear();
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
        for (int b = 0; b < kBuckets; ++b) {
            const double low = double(b) * kBucketUs;
            const double high = b + 1 == kBuckets ? 1e18 : low + kBucketUs;
            add(m_first[size_t(b)], e, compiled.nFrameCount, compiled.nFrameReach, compiled.firstFlashes, low, high);
            if (compiled.bPrefixIsLeader)
                add(m_repeat[size_t(b)], e, compiled.nRepeatFrameCount, compiled.nRepeatFrameReach,
                    compiled.repeatFirstFlashes, low, high);
        }
    }
}

void CProtocolScreen::Candidates(const CIrpInput& input, std::vector<std::uint32_t>& out,
                                 std::vector<std::uint64_t>& passed, std::vector<std::uint32_t>& stamps,
                                 std::uint32_t& stamp) const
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
        // IrpMayMatchAt's tests, the flash's among the bounds that reach the bucket only.
        for (bool skipLeader : {false, true})
            for (const CRow& row : (skipLeader ? m_repeat : m_first)[bucket]) {
                if (!IrpFitsFrameCount(row.nCount, counted) || !IrpReaches(row.nReach, counted) ||
                    (!row.bAny && !IrpFlashWithin(m_bounds.data() + row.nBounds, m_bounds.data() + row.nBoundsEnd,
                                                  input.durations, start)))
                    continue;
                const CIrpCompiled& compiled = *m_compiled[row.nEntry];
                if (!IrpMayEndAt(skipLeader ? compiled.repeatFrameEnd : compiled.frameEnd, compiled.policy, input,
                                 start))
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
