// Report words from a captured signal, one at a time.
#include "sim/ReportWords.h"

#include <algorithm>
#include <cmath>

// Turns a capture's intro into count words that are pulled one at a time. Start copies the signal
// and resets the cursor; Next then hands out the second word of a pair already made, asks NextPair
// for a new one, or sends the closing zeros. NextPair goes burst by burst, or carrier cycle by
// cycle in a modulated raw report, and keeps its place in m_nPair, m_nCycle and m_dPairStartUs.
int SimTicksPerUs(int sampleRate)
{
    switch (sampleRate) {
    case 1: return 16;
    case 3: return 2;
    default: return 8;
    }
}

int SimAutoSampleRate(const ircode::CIrSignal& received)
{
    std::vector<int> durations = received.introUs;
    if (durations.size() % 2 == 0 && !durations.empty()) durations.pop_back(); // the trailing gap
    const long long longest = durations.empty() ? 0 : *std::max_element(durations.begin(), durations.end());
    // A longest duration of 200000 us gives 3200000 ticks at rate 1, over the limit, and 1600000
    // at rate 2, so 2 is returned.
    for (int rate = 1; rate <= 3; ++rate)
        if (longest * SimTicksPerUs(rate) <= SIM_SATURATED) return rate;
    return 3;
}

void SimAppendWord(std::uint32_t word, char* out, std::size_t& length)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    word = std::min(word, SIM_SATURATED);
    const auto put = [&](unsigned byte) {
        out[length++] = kDigits[(byte >> 4) & 0xF];
        out[length++] = kDigits[byte & 0xF];
    };
    if (word <= 0x7F) {
        put(word);
        return;
    }
    // The cap leaves the top bit free to mark the long form: 72000 is 0x11940 and goes out as
    // "811940".
    put((word >> 16) | 0x80);
    put((word >> 8) & 0xFF);
    put(word & 0xFF);
}

void CReportWords::Start(const ircode::CIrSignal& capture, int sampleRate, EKind kind, bool endless)
{
    constexpr double kUnknownDuty = 0.33;
    m_signal = capture;
    if (m_signal.dDutyCycle <= 0) m_signal.dDutyCycle = kUnknownDuty;
    m_eKind = kind;
    // An empty capture must not be endless: NextPair would wrap to pair 0 and read a mark that
    // does not exist.
    m_bEndless = endless && !capture.introUs.empty();
    m_bActive = true;
    m_dTicksPerUs = SimTicksPerUs(sampleRate);
    m_nPair = 0;
    m_nCycle = 0;
    m_dPairStartUs = 0;
    m_bSecondPending = false;
    // The carrier reader takes words in pairs, so the raw report ends with a
    // pair of zeros; the timed reader stops at the first.
    m_nEndWords = kind == RAW ? 2 : 1;
}

bool CReportWords::Next(std::uint32_t& word)
{
    if (!m_bActive) return false;
    if (m_bSecondPending) {
        m_bSecondPending = false;
        word = m_nSecond;
        return true;
    }
    std::uint32_t first = 0;
    if (NextPair(first, m_nSecond)) {
        m_bSecondPending = true;
        word = first;
        return true;
    }
    if (m_nEndWords > 0) {
        --m_nEndWords;
        word = 0;
        return true;
    }
    m_bActive = false;
    return false;
}

// Edges are rounded on the signal's own time line, so the cycle lengths
// average to the exact carrier period and no rounding error accumulates.
std::uint32_t CReportWords::Ticks(double fromUs, double toUs) const
{
    const double from = std::floor(fromUs * m_dTicksPerUs + 0.5);
    const double to = std::floor(toUs * m_dTicksPerUs + 0.5);
    // The lower bound of 1 keeps a very short stretch from becoming 0, which would read as an end
    // word.
    return static_cast<std::uint32_t>(std::clamp(to - from, 1.0, double(SIM_SATURATED)));
}

bool CReportWords::NextPair(std::uint32_t& first, std::uint32_t& second)
{
    if (m_nPair >= PairCount()) {
        if (!m_bEndless) return false;
        m_nPair = 0;
        m_nCycle = 0;
        m_dPairStartUs = 0;
    }
    const bool lastPair = m_nPair + 1 == PairCount();
    const double markUs = Mark(m_nPair);
    const double nextUs = m_dPairStartUs + markUs + Space(m_nPair);
    const bool cycles = m_eKind == RAW && m_signal.nCarrierHz > 0;
    bool pairDone = true;
    if (!cycles) {
        first = Ticks(m_dPairStartUs, m_dPairStartUs + markUs);
        // The last space is reported as saturated whatever its stored length, also when an endless
        // report is about to start over.
        second = lastPair ? SIM_SATURATED : Ticks(m_dPairStartUs + markUs, nextUs);
    } else {
        const double periodUs = 1e6 / m_signal.nCarrierHz;
        // A 560 us mark at 38000 Hz is 21.28 periods, so 21 cycles; a mark under half a period
        // still gets one.
        const long cycleCount = std::max(1L, std::lround(markUs / periodUs));
        const double startUs = m_dPairStartUs + m_nCycle * periodUs;
        // Cut at the mark's end, since a cycle count rounded up can let the last on-time run past
        // it.
        const double onEndUs = std::min(startUs + m_signal.dDutyCycle * periodUs, m_dPairStartUs + markUs);
        first = Ticks(startUs, onEndUs);
        // The last off of a burst runs into the space that follows it.
        if (m_nCycle + 1 < cycleCount) {
            second = Ticks(onEndUs, startUs + periodUs);
            ++m_nCycle;
            pairDone = false;
        } else {
            second = lastPair ? SIM_SATURATED : Ticks(onEndUs, nextUs);
        }
    }
    if (pairDone) {
        ++m_nPair;
        m_nCycle = 0;
        m_dPairStartUs = nextUs;
    }
    return true;
}
