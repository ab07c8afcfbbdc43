// Frames made for the inference tests from a description: a coding, a bit
// order, sections of so many bits, a check in each section's last byte and
// a repeat form, with a payload drawn from a seed. The durations are built
// here, apart from the inference and its IRP, so that both can be held to
// them.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "ircode/Signal.h"
#include "ircode/inference/Inferred.h"

enum class EGenCheck { None, Sum, Xor, ComplementPairs };

struct CGenFrame {
    const char* name;
    ircode::EInferredCoding coding;
    bool bMsb;
    bool bBiphaseSpaceFirstIsZero; // biphase: the other phase (a 0 is space then mark)
    int nUnitUs;
    int nLeaderMark, nLeaderSpace; // units; 0: none
    std::vector<int> sectionBits;
    EGenCheck check;
    ircode::EInferredRepeat repeat;
    int nSectionGapUs, nFrameGapUs;
    unsigned nSeed;
    bool bMarkAndSpaceBits = false; // four symbols: a mark of 1 or 3 units and a space of 1 or 3, a bit each
};

struct CGenerated {
    ircode::CIrSignal signal;                     // intro: the frame, or the frame and its copies
    std::vector<int> firstFrameUs;                // the first frame, its gap last
    std::vector<std::vector<std::uint8_t>> bits;  // per section, as sent
    std::vector<std::vector<std::uint8_t>> bytes; // per section, where whole bytes
};

namespace gen {

// Bits of each byte in the frame's order.
inline void PutByte(std::vector<std::uint8_t>& bits, std::uint8_t byte, bool msb)
{
    for (int i = 0; i < 8; ++i) bits.push_back(std::uint8_t(byte >> (msb ? 7 - i : i) & 1));
}

// A byte as four 2-bit symbols, as IRP sends a field: the lowest pair first
// with LSB first, else the highest; each symbol as its two bits, high first.
inline void PutSymbols(std::vector<std::uint8_t>& bits, std::uint8_t byte, bool msb)
{
    for (int i = 0; i < 4; ++i) {
        const int symbol = byte >> (msb ? 6 - 2 * i : 2 * i) & 3;
        bits.push_back(std::uint8_t(symbol >> 1));
        bits.push_back(std::uint8_t(symbol & 1));
    }
}

inline void ApplyCheck(std::vector<std::uint8_t>& bytes, EGenCheck check)
{
    if (bytes.size() < 3 && check != EGenCheck::None) return;
    unsigned sum = 0, x = 0;
    switch (check) {
    case EGenCheck::None: return;
    case EGenCheck::Sum:
        for (size_t i = 0; i + 1 < bytes.size(); ++i) sum += bytes[i];
        bytes.back() = std::uint8_t(sum);
        return;
    case EGenCheck::Xor:
        for (size_t i = 0; i + 1 < bytes.size(); ++i) x ^= bytes[i];
        bytes.back() = std::uint8_t(x);
        return;
    case EGenCheck::ComplementPairs:
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) bytes[i + 1] = std::uint8_t(~bytes[i]);
        return;
    }
}

// Durations of one section's bits in the row's coding, appended to d (which
// ends with a space or is empty); the section ends with a mark.
inline void PutBits(const CGenFrame& row, const std::vector<std::uint8_t>& bits, std::vector<int>& d)
{
    const int u = row.nUnitUs;
    // Adds a level: a mark (positive) or space (negative) merged with the
    // level before when it is the same.
    const auto level = [&](int signedUs) {
        const bool mark = signedUs > 0;
        const int us = mark ? signedUs : -signedUs;
        if (!d.empty() && (d.size() % 2 == 1) == mark)
            d.back() += us;
        else
            d.push_back(us);
    };
    switch (row.coding) {
    case ircode::EInferredCoding::PulseDistance:
        for (std::uint8_t b : bits) {
            level(u);
            level(-(b ? 3 : 1) * u);
        }
        level(u);
        break;
    case ircode::EInferredCoding::PulseWidth:
        for (size_t i = 0; i < bits.size(); ++i) {
            level((bits[i] ? 2 : 1) * u);
            if (i + 1 < bits.size()) level(-u);
        }
        break;
    case ircode::EInferredCoding::PulseBoth:
        for (size_t i = 0; i < bits.size(); ++i) {
            level((bits[i] ? 2 : 1) * u);
            if (i + 1 < bits.size()) level(-(bits[i] ? 1 : 2) * u);
        }
        break;
    case ircode::EInferredCoding::Biphase:
        for (std::uint8_t b : bits) {
            const bool markFirst = (b == 0) != row.bBiphaseSpaceFirstIsZero;
            level(markFirst ? u : -u);
            level(markFirst ? -u : u);
        }
        break;
    case ircode::EInferredCoding::FourSymbol:
        for (size_t i = 0; i + 1 < bits.size(); i += 2) {
            if (row.bMarkAndSpaceBits) {
                level((bits[i] ? 3 : 1) * u);
                level(-(bits[i + 1] ? 3 : 1) * u);
            } else {
                level(u);
                level(-(1 + 2 * (bits[i] << 1 | bits[i + 1])) * u); // spaces 1, 3, 5, 7 units
            }
        }
        level(u);
        break;
    case ircode::EInferredCoding::None: break;
    }
    // A frame ends with a mark: a trailing half-bit space goes into the gap.
    if (d.size() % 2 == 0) d.pop_back();
}

inline CGenerated Generate(const CGenFrame& row)
{
    CGenerated out;
    std::mt19937 random(row.nSeed);
    std::vector<int> frame;
    for (size_t s = 0; s < row.sectionBits.size(); ++s) {
        const int n = row.sectionBits[s];
        std::vector<std::uint8_t> bits, bytes;
        if (n % 8 == 0) {
            for (int i = 0; i < n / 8; ++i) bytes.push_back(std::uint8_t(random()));
            ApplyCheck(bytes, row.check);
            for (std::uint8_t byte : bytes) {
                if (row.coding == ircode::EInferredCoding::FourSymbol)
                    PutSymbols(bits, byte, row.bMsb);
                else
                    PutByte(bits, byte, row.bMsb);
            }
        } else {
            for (int i = 0; i < n; ++i) bits.push_back(std::uint8_t(random() & 1));
        }
        if (row.nLeaderMark) {
            frame.push_back(row.nLeaderMark * row.nUnitUs);
            frame.push_back(row.nLeaderSpace * row.nUnitUs);
        }
        PutBits(row, bits, frame);
        const int gap = s + 1 < row.sectionBits.size() ? row.nSectionGapUs : row.nFrameGapUs;
        if (gap > 0) frame.push_back(gap); // none: the capture ends at the last mark
        out.bits.push_back(bits);
        out.bytes.push_back(bytes);
    }
    out.firstFrameUs = frame;
    out.signal.nCarrierHz = 38000;
    out.signal.introUs = frame;
    switch (row.repeat) {
    case ircode::EInferredRepeat::Once: break;
    case ircode::EInferredRepeat::Repeated:
        for (int copy = 0; copy < 2; ++copy)
            out.signal.introUs.insert(out.signal.introUs.end(), frame.begin(), frame.end());
        break;
    case ircode::EInferredRepeat::Distinct:
        for (int copy = 0; copy < 3; ++copy)
            out.signal.introUs.insert(
                out.signal.introUs.end(),
                {row.nLeaderMark * row.nUnitUs, row.nLeaderSpace * row.nUnitUs / 2, row.nUnitUs, row.nFrameGapUs * 2});
        break;
    }
    return out;
}

// Every duration off by up to percent of itself (seeded), then marks
// longer and spaces shorter by biasUs, as a receiver reads them.
inline std::vector<int> Distort(const std::vector<int>& d, double percent, int biasUs, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> off(-percent / 100, percent / 100);
    std::vector<int> out;
    for (size_t i = 0; i < d.size(); ++i) {
        const double us = d[i] * (1 + off(random)) + (i % 2 ? -biasUs : biasUs);
        out.push_back(std::max(1, int(us)));
    }
    return out;
}

} // namespace gen
