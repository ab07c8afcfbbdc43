// The fast decoder and the state it keeps: a CIrpDecoder holds the scratch
// and memos that make one signal's many matches and a recording's repeated
// keys cheap; the caller owns it, one per thread. Its answers are those of
// the plain matcher (IrpMatchPlain.h), which tests hold it to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ircode/protocols/Irp.h"
#include "ircode/protocols/IrpCompile.h"
#include "ircode/protocols/IrpInput.h"

namespace ircode {

// What a protocol's match found.
struct CIrpDecoded {
    CIrpEnv env;
    std::vector<bool> defaulted; // per parameter: its value is its default
    int nChecked = 0;            // bits that had to agree with the rest: the decode's specificity
    double dError = 0;           // mean relative timing error
    size_t nStart = 0, nEnd = 0; // the durations the frames cover
    int nFrames = 0;
    bool bRepeatDecoded = false;
    bool bEndingDecoded = false; // the frames are followed by the protocol's ending, read and agreeing
    int nCompared = 0;           // durations compared: what the error is the mean over
    int nLastTerm = -1;          // while cells are kept: the last term of the error's sum
};

// Pulse-distance bit choices for one symbol timing, worked out for every
// flash and gap pair of the signal at the first bitfield of that timing:
// protocols of the same timing (the NEC family) decide each bit once.
struct CIrpBitChoices {
    std::vector<double> symbolsUs; // flash and gap of each symbol
    std::vector<signed char> best; // per pair (the flash at 2p, the gap after it): the symbol; -1 none fits
    std::vector<double> error;     // per pair: its relative error
};

// What settling a frame's values made of them last time for one protocol:
// a recording repeats its keys, and the same values settle the same way.
struct CIrpFinishMemo {
    std::uint64_t nSerial = 0; // the protocol's (CIrpCompiled::nSerial); 0: empty
    std::vector<long long> valuesIn, valuesOut;
    std::vector<std::uint64_t> knownIn, knownOut;
    std::vector<bool> defaulted;
    int nChecked = 0; // what it added to the decode's checked bits
    bool bResult = false;
};

// Where a match stands in the durations. Copied for every symbol tried:
// kept to 40 bytes.
struct CIrpCursor {
    std::uint32_t index = 0; // a signal's durations are far fewer than 2^32
    int count = 0;           // durations compared
    double consumed = 0;     // of durations[index]
    double time = 0;         // microseconds matched so far
    double error = 0;        // sum of relative errors
    bool bFrameStart = true;
    int nTerm = -1; // while cells are kept: the last term summed into error
};

// A first frame walked from a fresh start, kept for the signal: protocols
// whose frame has the same layout (durations and bit positions, whatever
// the bits are called: the NEC family) take it in place of walking again.
struct CIrpWalk {
    std::uint64_t nLayout = 0; // CIrpCompiled::nPrefixLayout or nRepeatLayout
    size_t nStart = 0;
    bool bOk = false;        // the durations fit the layout
    CIrpCursor end;          // where the walk ended
    std::uint64_t nBits = 0; // the bits read, the first symbol lowest
};

// A start's bit in a mask of the starts whose prefilters held: those
// without the leader missing first, as the match tries them.
static_assert(kIrpMaxStarts <= 32);
inline std::uint64_t IrpStartBit(size_t at, bool skipLeader)
{
    return std::uint64_t{1} << (at + (skipLeader ? 32 : 0));
}

class CIrpDecoder {
public:
    // Starts a new signal: what was kept for the last one's matches is
    // dropped; what holds across signals (the settling memos) stays.
    void Begin(const CIrpInput& input);
    // The fast match of one protocol against the signal given to Begin;
    // pPassed: the starts whose prefilters held (IrpStartBit), known already.
    bool Decode(const CIrpProtocol& protocol, const CIrpCompiled& compiled, CIrpDecoded& decoded,
                const std::uint64_t* pPassed = nullptr);

    // Where the decisions of the matches go while a signal's are kept: a
    // later signal within them takes the same fits (CIrpCells).
    CIrpCells* m_pCells = nullptr;

    // The matcher's room; only the matcher reads these.
    const CIrpInput* m_pInput = nullptr;
    std::vector<CIrpBitChoices> m_bitChoices; // the first m_nBitChoices hold this signal's
    size_t m_nBitChoices = 0;
    std::vector<CIrpWalk> m_walks; // this signal's first frames walked; the first m_nWalks hold
    size_t m_nWalks = 0;
    std::vector<CIrpFinishMemo> m_finishMemo; // a slot per protocol's serial number, modulo its size
    std::vector<long long> m_savedValues;     // a frame's values before it, to undo one that does not fit
    std::vector<std::uint64_t> m_savedKnown;
    std::vector<bool> m_savedDefaulted;
    std::vector<long long> m_deferredVariables; // per deferred check: each assigned name's value and known bits
    std::vector<std::uint64_t> m_decodedBits;   // per parameter, while settling
};

// One call: the input prepared already, a decoder of the caller's.
bool DecodeIrp(const CIrpProtocol& protocol, const CIrpCompiled& compiled, const CIrpInput& input, CIrpDecoder& decoder,
               CIrpDecoded& decoded);

} // namespace ircode
