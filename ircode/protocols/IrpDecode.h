// The decoder: durations to a protocol's parameters, driven by the same
// parsed protocol as the renderer. The input is prepared once per signal
// (glitches merged, frame starts found) and matched against each protocol,
// with the tolerances real receivers and the learner's quantising need.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ircode/Signal.h"
#include "ircode/protocols/Irp.h"
#include "ircode/protocols/IrpMatchPolicy.h"
#include "ircode/protocols/IrpShape.h"

// Pulse-distance bit choices for one symbol timing, worked out for every
// flash and gap pair of the signal at the first bitfield of that timing:
// protocols of the same timing (the NEC family) decide each bit once.
struct CIrpBitChoices {
    std::vector<double> symbolsUs; // flash and gap of each symbol
    std::vector<signed char> best; // per pair (the flash at 2p, the gap after it): the symbol; -1 none fits
    std::vector<double> error;     // per pair: its relative error
};

// What Finish made of a frame's values last time for one protocol: a
// recording repeats its keys, and the same values settle the same way.
struct CIrpFinishMemo {
    std::uint64_t nSerial = 0; // the protocol's (CIrpCompiled::nSerial); 0: empty
    std::array<long long, kMaxIrpNames> valuesIn{}, valuesOut{};
    std::array<std::uint64_t, kMaxIrpNames> knownIn{}, knownOut{};
    std::array<bool, kMaxIrpNames> defaulted{};
    int nChecked = 0; // what it added to the decode's checked bits
    bool bResult = false;
};

// Where a match stands in the durations.
struct CIrpCursor {
    size_t index = 0;
    double consumed = 0; // of durations[index]
    double time = 0;     // microseconds matched so far
    double error = 0;    // sum of relative errors
    int count = 0;       // durations compared
    bool bFrameStart = true;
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

struct CIrpInput {
    std::vector<int> durations;   // flash positive, gap negative, alternating, a flash first
    size_t nRepeatStart = 0;      // where the signal's repeat part begins; durations.size(): none
    size_t nCoverageBase = 0;     // the intro and one repeat: what the frames must mostly explain
    std::vector<size_t> starts;   // where a frame may begin: the start and after each long gap
    std::vector<int> frameCounts; // per start: durations to the first frame gap; negative: the end came first
    int nCarrierHz = 0;
    mutable std::vector<CIrpBitChoices> bitChoices;    // a cache filled while decoding; the first nBitChoices hold
    mutable size_t nBitChoices = 0;                    // this signal's, the rest keep their room for the next
    mutable std::array<CIrpFinishMemo, 32> finishMemo; // across signals, a slot per protocol number
    mutable std::vector<CIrpWalk> walks;               // this signal's first frames walked; the first nWalks hold
    mutable size_t nWalks = 0;
};

void PrepareIrpInput(const CIrSignal& signal, CIrpInput& input);

// One symbol of a pulse-distance bitspec with its tolerances worked out.
struct CIrpPairSymbol {
    double dFlashUs, dGapUs;       // both positive
    double dFlashTol, dGapTol;     // how far a measured duration may be off
    double dFlashScale, dGapScale; // what a relative error divides by
};

// A flash a frame may start with, as the bounds a measured one must fall
// in, and the least the gap after it must be (0: anything).
struct CIrpFlashBounds {
    double dLowUs, dHighUs;
    double dMinGapUs = 0;
};

// What the decoder precomputes per protocol.
struct CIrpCompiled {
    std::uint64_t nSerial = 0; // this compilation's own number, never reused: what memos key on
    CIrpMatchPolicy policy;    // the tolerances this protocol is matched with
    CIrpShape shape;
    std::vector<CIrpFlashBounds> firstFlashes;       // what the first frame may start with; empty: anything
    std::vector<CIrpFlashBounds> repeatFirstFlashes; // the same for the repeated frame
    bool bPrefixIsLeader = false;                    // the part before the repeated frame holds durations only
    int nFrameCount = 0;                             // a fixed first frame's durations to its gap; 0: not fixed
    int nRepeatFrameCount = 0;                       // the same for the repeated frame alone
    // The most durations the first frame can take when it must end at a gap
    // of a frame's length (or the capture's end); 0: no such bound.
    int nFrameReach = 0, nRepeatFrameReach = 0;
    // Per bitspec: each symbol's durations in signed microseconds (flash
    // positive) when they are constants, so that bits match in a plain loop;
    // empty where a symbol needs evaluating.
    std::vector<std::vector<std::vector<double>>> symbolUs;
    std::vector<bool> bitspecIsPairs;                     // per bitspec: every symbol is one flash then one gap
    std::vector<std::vector<CIrpPairSymbol>> pairSymbols; // per bitspec that is pairs: its symbols
    bool bDecodable = true;                               // bitspecs hold durations only
    // Protocols of one number walk their prefix (or repeated frame) alike:
    // plain durations and bitfields only, up to 64 bits. 0: walked alone.
    std::uint64_t nPrefixLayout = 0, nRepeatLayout = 0;
};

CIrpCompiled CompileIrp(const CIrpProtocol& protocol, const CIrpMatchPolicy& policy = {});

struct CIrpDecoded {
    CIrpEnv env;
    std::array<bool, kMaxIrpNames> defaulted{}; // per parameter: its value is its default
    int nChecked = 0;                           // bits that had to agree with the rest: the decode's specificity
    double dError = 0;                          // mean relative timing error
    size_t nStart = 0, nEnd = 0;                // the durations the frames cover
    int nFrames = 0;
    bool bRepeatDecoded = false;
};

bool DecodeIrp(const CIrpProtocol& protocol, const CIrpCompiled& compiled, const CIrpInput& input,
               CIrpDecoded& decoded);
