// The device's capture reports, made word by word as the line asks for them:
// the raw report of "W" (one pair per carrier cycle, or mark and space for an
// unmodulated capture) and the timed report of "T"/"Q" (marks and spaces).
// It knows nothing of the line; the model turns the words into hex text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ircode/Signal.h"

// The largest count a word can carry: 21 bits, also the silence after the
// last mark.
constexpr std::uint32_t SIM_SATURATED = 0x1FFFFF;

// Sample ticks per microsecond at sample rate 1, 2 or 3 (a tick is 2/K s with
// K = 32e6, 16e6, 4e6).
int SimTicksPerUs(int sampleRate);

// The finest sample rate at which the longest duration of the signal (the
// trailing gap aside) fits 21 bits; 3 when none does.
int SimAutoSampleRate(const ircode::CIrSignal& received);

// A report word as the device sends it: 2 hex digits for 0..0x7F, else 6
// with the top bit set; upper case.
void SimAppendWord(std::uint32_t word, char* out, std::size_t& length);

class CReportWords {
public:
    enum EKind { RAW, TIMED };
    // endless: the capture starts over instead of ending (a chattering device).
    // The capture as received: its intro, and its duty (0.33 when not known).
    void Start(const ircode::CIrSignal& capture, int sampleRate, EKind kind, bool endless);
    void Stop() { m_bActive = false; }
    bool IsActive() const { return m_bActive; }
    // The next word, end words included; false once the report is over.
    bool Next(std::uint32_t& word);

private:
    bool NextPair(std::uint32_t& first, std::uint32_t& second);
    std::uint32_t Ticks(double fromUs, double toUs) const;
    std::size_t PairCount() const { return (m_signal.introUs.size() + 1) / 2; }
    int Mark(std::size_t pair) const { return m_signal.introUs[2 * pair]; }
    int Space(std::size_t pair) const
    {
        return 2 * pair + 1 < m_signal.introUs.size() ? m_signal.introUs[2 * pair + 1] : 0;
    }

    ircode::CIrSignal m_signal;
    EKind m_eKind = RAW;
    bool m_bEndless = false;
    bool m_bActive = false;
    double m_dTicksPerUs = 8;
    std::size_t m_nPair = 0;   // the burst being reported
    long m_nCycle = 0;         // its carrier cycle being reported (raw, modulated)
    double m_dPairStartUs = 0; // where the burst starts on the signal's time line
    bool m_bSecondPending = false;
    std::uint32_t m_nSecond = 0;
    int m_nEndWords = 0; // end words still to send once the pairs are out
};
