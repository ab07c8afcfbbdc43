// The buckets of the flash axis and the look-up per signal.
#include "ircode/protocols/ProtocolScreen.h"

#include <algorithm>

#include "ircode/protocols/IrpCompile.h"
#include "ircode/protocols/IrpDecoder.h"
#include "ircode/protocols/ProtocolEntry.h"

namespace {

// Whether any bound (none: any flash) reaches the bucket [low, high].
bool Reaches(const std::vector<CIrpFlashBounds>& bounds, double low, double high)
{
    if (bounds.empty()) return true;
    for (const CIrpFlashBounds& b : bounds)
        if (b.dLowUs <= high && b.dHighUs >= low) return true;
    return false;
}

} // namespace

void CProtocolScreen::Build(const CEntries& entries)
{
    m_first.assign(kBuckets, {});
    m_repeat.assign(kBuckets, {});
    m_compiled.assign(entries.size(), nullptr);
    for (std::uint32_t e = 0; e < entries.size(); ++e) {
        const CProtocolEntry& entry = *entries[e];
        const CIrpCompiled& compiled = entry.compiled;
        m_compiled[e] = &compiled;
        if (entry.meta.bNotDecodable || !compiled.bDecodable) continue;
        for (int b = 0; b < kBuckets; ++b) {
            const double low = double(b) * kBucketUs;
            const double high = b + 1 == kBuckets ? 1e18 : low + kBucketUs;
            if (Reaches(compiled.firstFlashes, low, high))
                m_first[size_t(b)].push_back({e, compiled.nFrameCount, compiled.nFrameReach});
            if (compiled.bPrefixIsLeader && Reaches(compiled.repeatFirstFlashes, low, high))
                m_repeat[size_t(b)].push_back({e, compiled.nRepeatFrameCount, compiled.nRepeatFrameReach});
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
        for (bool skipLeader : {false, true})
            for (const CRow& row : (skipLeader ? m_repeat : m_first)[bucket]) {
                if (!IrpFitsFrameCount(row.nCount, counted) || !IrpReaches(row.nReach, counted) ||
                    !IrpMayMatchAt(*m_compiled[row.nEntry], input, at, skipLeader))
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
