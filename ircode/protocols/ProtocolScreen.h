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

namespace ircode {

class CIrpCells;
struct CProtocolEntry;
struct CIrpCompiled;
struct CIrpFlashBounds;

class CProtocolScreen {
public:
    using CEntries = std::vector<std::shared_ptr<const CProtocolEntry>>;
    // The entries must outlive the screen's use (it keeps their plans).
    void Build(const CEntries& entries);
    // The places of the entries (those it was built from) that may fit
    // input, ascending. passed[e] of each holds the starts whose prefilters
    // held (CIrpDecoder::Decode's mask); passed and stamps are the caller's
    // scratch, kept between signals. cells: where the tests' decisions are
    // noted (nullptr: nowhere).
    void Candidates(const CIrpInput& input, std::vector<std::uint32_t>& out, std::vector<std::uint64_t>& passed,
                    std::vector<std::uint32_t>& stamps, std::uint32_t& stamp, CIrpCells* cells = nullptr) const;

private:
    static constexpr int kBucketUs = 64;
    static constexpr int kBuckets = 256; // flashes from 16384 us on share the last bucket
    // An entry in a bucket with its frame length bounds inline (they rule
    // most entries out before the plan is read) and those of its first-flash
    // bounds that reach the bucket (the rest cannot hold its flashes).
    struct CRow {
        std::uint32_t nEntry;
        int nCount, nReach;
        std::uint32_t nBounds, nBoundsEnd; // in m_bounds; equal when any flash will do
        bool bAny;
    };
    std::vector<CIrpFlashBounds> m_bounds;
    // Where some entry's first-flash bound begins or ends to hold, as the
    // first whole microsecond on the other side, with the entry's frame
    // length bounds, ascending: flashes between two edges of the entries a
    // frame's length lets through are held by the same bounds. From the
    // first frame, and (second) from the repeated frame.
    struct CEdge {
        int nUs;
        int nCount, nReach;
        bool operator<(const CEdge& other) const { return nUs < other.nUs; }
    };
    std::vector<CEdge> m_edges[2];
    // The flashes at start the same bounds hold as the one there, noted.
    void NoteFlash(const CIrpInput& input, size_t at, CIrpCells& cells) const;
    // Per bucket, the entries whose frame may start with such a flash: from
    // the first frame, and (second) from the repeated frame with the leader
    // missing.
    std::vector<std::vector<CRow>> m_first, m_repeat;
    std::vector<const CIrpCompiled*> m_compiled; // per entry
};

} // namespace ircode
