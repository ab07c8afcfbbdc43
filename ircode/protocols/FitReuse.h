// The fits of signals decoded before on a thread, kept with the ranges their
// decisions left each duration (CIrpCells): a held key's next frame, its
// durations within those ranges, takes the same fits with its own timing
// errors, ranked again, and no protocol is matched. A decode whose
// decisions no ranges hold is kept for the same durations alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ircode/protocols/FitRanking.h"
#include "ircode/protocols/IrpCells.h"
#include "ircode/protocols/IrpDecoder.h"
#include "ircode/protocols/IrpInput.h"

namespace ircode {

// The signals the calling thread's decodes took kept fits for (what tests
// read to know the reuse was tried).
size_t FitsReusedOnThisThread();

class CFitReuse {
public:
    // Where a decode of input notes its decisions; nullptr: this one is not
    // kept (noting costs, and a recording of keys that do not repeat
    // gains nothing from it: while fewer than one signal in four is found
    // among those kept, one in kSparse is noted).
    CIrpCells* Begin(const CIrpInput& input);
    // A fit of the decode begun, as ranked, with what its error was summed
    // from; frequencyHz: its protocol's carrier.
    void Note(const CRankedMatch& ranked, const CIrpDecoded& decoded, double frequencyHz);
    // Keeps the decode begun, when its cells were kept, for the table's serial.
    void Keep(std::uint64_t table, const CIrpInput& input);
    // A kept decode whose cells hold input: its fits as ranked, their errors
    // summed from input, pointing into the kept room until the next Keep;
    // strengths: the preferences between them RankFits keeps.
    bool Reuse(std::uint64_t table, const CIrpInput& input, std::vector<CRankedMatch>& ranked,
               std::vector<signed char>*& strengths);
    // Signals that took kept fits so far.
    size_t Reused() const { return m_nReused; }

private:
    struct CFit {
        CProtocolFit fit;
        std::vector<long long> values;
        CRankedMatch ranked;
        int nTerm = -1;
        int nCompared = 0;
        double dCarrierError = 0;
        bool bCarrier = false;
    };
    struct CSlot {
        std::uint64_t nTable = 0; // 0: empty
        CIrpCells cells;
        std::vector<size_t> starts;
        std::vector<int> frameCounts;
        size_t nRepeatStart = 0, nCoverageBase = 0;
        int nCarrierHz = 0;
        std::vector<CFit> fits; // the first nFits hold
        size_t nFits = 0;
        std::vector<signed char> strengths;
        bool bExact = false;        // held to the same durations, not to cells
        std::vector<int> durations; // when exact
    };
    // The errors of slot's fits under input, into ranked, when its cells hold it.
    bool Ranked(const CSlot& slot, const CIrpInput& input, std::vector<CRankedMatch>& ranked);

    static constexpr size_t kSlots = 16;
    std::vector<CSlot> m_slots;
    static constexpr size_t kSparse = 64;
    // Signals looked up and found lately; both halve now and then.
    size_t m_nLookups = 0, m_nFound = 0;
    size_t m_nReused = 0;
    size_t m_nNext = 0; // the slot the next decode kept goes to
    size_t m_nLast = 0; // the slot kept or found last
    const CIrpInput* m_pInput = nullptr;
    CIrpCells m_cells;         // the decode begun
    std::vector<CFit> m_noted; // its fits; the first m_nNoted hold
    size_t m_nNoted = 0;
    std::vector<int> m_roots;          // scratch
    std::vector<double> m_sums;        // scratch
    std::vector<CRankedMatch> m_again; // scratch
};

} // namespace ircode
