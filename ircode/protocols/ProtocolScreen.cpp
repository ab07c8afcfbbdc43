// The buckets of the flash axis and the look-up per signal.
#include "ircode/protocols/ProtocolScreen.h"

#include <algorithm>

#include "ircode/protocols/IrpCompile.h"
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
    for (std::uint32_t e = 0; e < entries.size(); ++e) {
        const CProtocolEntry& entry = *entries[e];
        if (entry.meta.bNotDecodable || !entry.compiled.bDecodable) continue;
        for (int b = 0; b < kBuckets; ++b) {
            const double low = double(b) * kBucketUs;
            const double high = b + 1 == kBuckets ? 1e18 : low + kBucketUs;
            if (Reaches(entry.compiled.firstFlashes, low, high)) m_first[size_t(b)].push_back(e);
            if (entry.compiled.bPrefixIsLeader && Reaches(entry.compiled.repeatFirstFlashes, low, high))
                m_repeat[size_t(b)].push_back(e);
        }
    }
}

void CProtocolScreen::Candidates(const CEntries& entries, const CIrpInput& input, std::vector<std::uint32_t>& out,
                                 std::vector<std::uint32_t>& stamps, std::uint32_t& stamp) const
{
    out.clear();
    if (input.durations.empty() || m_first.empty()) return;
    if (stamps.size() < entries.size()) stamps.resize(entries.size(), 0);
    if (++stamp == 0) {
        std::fill(stamps.begin(), stamps.end(), 0);
        stamp = 1;
    }
    for (size_t at = 0; at < input.starts.size(); ++at) {
        const int flash = input.durations[input.starts[at]];
        const size_t bucket = size_t(std::clamp(flash / kBucketUs, 0, kBuckets - 1));
        for (bool skipLeader : {false, true})
            for (std::uint32_t e : (skipLeader ? m_repeat : m_first)[bucket]) {
                if (stamps[e] == stamp) continue;
                if (!IrpMayMatchAt(entries[e]->compiled, input, at, skipLeader)) continue;
                stamps[e] = stamp;
                out.push_back(e);
            }
    }
    std::sort(out.begin(), out.end());
}
