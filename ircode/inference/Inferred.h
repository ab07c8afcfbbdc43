// What inference finds in a signal no protocol explains: its coding, the
// sections of its frame with their bits, bytes and checks, how it repeats,
// and the IRP that renders it back. Pure data; Infer.h finds it and
// formats/InferredText.h writes it out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ircode {

enum class EInferredCoding : std::uint8_t {
    None,          // no data bits: the frame is written as its durations
    PulseDistance, // one mark length, the space carries the bit
    PulseWidth,    // one space length, the mark carries the bit
    PulseBoth,     // two symbols that differ in mark and space
    Biphase,       // half-bit pairs; a 0 is mark then space, a 1 space then mark
    FourSymbol,    // four symbols of two bits each
};

enum class EInferredRepeat : std::uint8_t {
    Once,     // one frame, not repeated
    Repeated, // the frame again for as long as the key is held
    Distinct, // a repeat frame of its own after the first
};

// A check found in a section's bytes: which byte or nibble it is and how it
// is worked out from the others.
struct CInferredCheck {
    std::string strKind; // "sum", "xor", "complement pairs", ...
    int nSection = 0;    // 0-based
    int nByte = 0;       // the byte that holds it, 0-based within the section
};

// A run of a section: durations written as they are (a leader, a closing
// mark, a marker between bits), or bits in the frame's coding.
struct CInferredItem {
    bool bBits = false;
    std::vector<int> literalUs;     // mark first, bias taken off
    std::vector<std::uint8_t> bits; // 0 or 1 each, as sent
};

// One part of a frame, ended by a gap shorter than the frame's own.
struct CInferredSection {
    std::vector<CInferredItem> items;
    std::vector<std::uint8_t> bits;  // every bit of its items, as sent
    std::vector<std::uint8_t> bytes; // in the frame's bit order, when every run of bits is whole bytes
    int nGapUs = 0;                  // the space after it, bias taken off; 0: none was measured
};

struct CInferredSignal {
    bool bExplained = false;
    std::string strWhyNot;          // when not explained
    std::vector<std::string> notes; // what was assumed or dropped on the way

    int nCarrierHz = 0;          // as given; 0: not known
    size_t nGlitchDurations = 0; // left out before the frame: it starts this far into the capture
    double dUnitUs = 0;          // the greatest timing every symbol is a multiple of
    double dBiasUs = 0;          // marks measured this much longer, spaces shorter, than sent
    EInferredCoding coding = EInferredCoding::None;
    bool bMsb = false;
    // The symbols as mark and space in microseconds, bias taken off, in the
    // order of their values (biphase: the half-bit in both).
    std::vector<std::pair<int, int>> symbols;
    std::vector<CInferredSection> sections;
    EInferredRepeat repeat = EInferredRepeat::Once;
    std::vector<int> repeatFrameUs; // Distinct: the repeat frame's durations, mark first, gap last
    int nFrames = 1;                // frames the capture holds
    std::vector<CInferredCheck> checks;
    std::string strIrp; // every value bound; renders back to the signal
};

// Short names for the text and JSON: "pulse distance", "biphase", ...
const char* CodingName(EInferredCoding coding);
const char* RepeatName(EInferredRepeat repeat);
// All bits of the frame, and the bytes where every section is whole bytes.
size_t InferredBitCount(const CInferredSignal& inferred);

} // namespace ircode
