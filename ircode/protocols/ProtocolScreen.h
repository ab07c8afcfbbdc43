// Which protocols of a table a signal can fit, found without visiting the
// rest: every entry's first-flash bounds sorted into buckets of the flash
// axis once, so that a signal asks only the entries whose bounds reach its
// frame starts' flashes. The answer is exact: an entry left out is one whose
// match is certain to fail at every start (the matcher's own prefilter).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ircode/protocols/IrpInput.h"

struct CProtocolEntry;

class CProtocolScreen {
public:
    using CEntries = std::vector<std::shared_ptr<const CProtocolEntry>>;
    void Build(const CEntries& entries);
    // The places of the entries (those it was built from) that may fit
    // input, ascending; stamps is the caller's scratch, kept between signals.
    void Candidates(const CEntries& entries, const CIrpInput& input, std::vector<std::uint32_t>& out,
                    std::vector<std::uint32_t>& stamps, std::uint32_t& stamp) const;

private:
    static constexpr int kBucketUs = 64;
    static constexpr int kBuckets = 256; // flashes from 16384 us on share the last bucket
    // Per bucket, the entries whose frame may start with such a flash: from
    // the first frame, and (second) from the repeated frame with the leader
    // missing.
    std::vector<std::vector<std::uint32_t>> m_first, m_repeat;
};
