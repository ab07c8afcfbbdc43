// The one reader of signal text, pushed a line at a time by whoever holds
// the input: mode2 lines, and in a stream Pronto hex and microseconds too.
// It owns where a signal ends, which values it takes and what a fault does.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ircode/Signal.h"

namespace ircode {

// What the reader hands on, in input order.
class ISignalSink {
public:
    virtual ~ISignalSink() = default;
    // A whole signal, named by its first line. Without a carrier line the
    // carrier is 0 and carrierGiven false: the caller decides what that means.
    virtual void Signal(int line, const CIrSignal& signal, bool carrierGiven) = 0;
    // A line refused, and why.
    virtual void Fault(int line, const std::string& why) = 0;
};

enum class ESignalView {
    // decode's: any form; a signal ends at a long space, a timeout, a blank
    // or a # line; a faulty signal is skipped and the rest read on.
    Stream,
    // The mode2 row's: mode2 lines only, all of them one key (its name lines
    // were split off before), long spaces and timeouts inside it.
    Key,
};

class CSignalStream {
public:
    // A signal ends at a space this long: longer than any frame's gap,
    // shorter than the pause between two presses.
    static constexpr int kSignalGapUs = 100000;
    // The forms a stream takes, for a refusal.
    static constexpr const char* kWhatIsASignal =
        "give Pronto hex, +mark -space microseconds, or mode2 pulse/space lines";

    CSignalStream(ESignalView view, ISignalSink& sink);

    // A line of the banner mode2 prints before the first pulse ("Using
    // driver ...", "Trying device ..."): saved or piped along with the
    // signals, and no part of them.
    static bool IsBanner(std::string_view line)
    {
        return line.substr(0, 6) == "Using " || line.substr(0, 7) == "Trying ";
    }

    // The number the next line has (a key's block starts inside a file).
    void SetNextLine(int number) { m_nLine = number - 1; }
    int LineNumber() const { return m_nLine; }
    // One line without its line feed; a CR before it and blanks around it
    // are dropped.
    void Line(std::string_view line);
    // The input (or the key) ends: what is under way is handed on.
    void End();

    // Plain "pulse N" and "space N" lines from p on, each ended by its line
    // feed within [p, stop), read where they lie while more() holds; returns
    // where the first other line (or a cut one) starts, for Line to read.
    // A recording's lines come this way, so the loop is kept inline.
    template <typename FMore>
    const char* PlainLines(const char* p, const char* stop, FMore&& more)
    {
        if (!m_strPronto.empty()) return p;
        constexpr long kMaxDigits = 7; // up to the 10 s limit, which no plain line reaches
        std::vector<int>& d = m_signal.introUs;
        int line = m_nLine;
        while (stop - p >= 8 && p[5] == ' ' && more()) {
            bool pulse;
            if (p[0] == 'p' && p[1] == 'u' && p[2] == 'l' && p[3] == 's' && p[4] == 'e')
                pulse = true;
            else if (p[0] == 's' && p[1] == 'p' && p[2] == 'a' && p[3] == 'c' && p[4] == 'e')
                pulse = false;
            else
                break;
            const char* digits = p + 6;
            const char* limit = stop - digits > kMaxDigits + 1 ? digits + kMaxDigits + 1 : stop;
            const char* q = digits;
            int value = 0;
            for (unsigned digit; q < limit && (digit = unsigned(*q) - '0') <= 9; ++q) value = value * 10 + int(digit);
            if (q == digits || q - digits > kMaxDigits || q == stop || *q != '\n') break;
            p = q + 1;
            ++line;
            // A duration added to a signal under way, the common case.
            if (!m_bSkipping && !d.empty() && value > 0 && value < m_nSplitUs && d.size() < kMaxSignalDurations &&
                (d.size() % 2 == 0) == pulse) {
                d.push_back(value);
                continue;
            }
            m_nLine = line;
            Duration(pulse ? EWord::Pulse : EWord::Space, value);
        }
        m_nLine = line;
        return p;
    }

private:
    enum class EWord { Pulse, Space, Timeout, Carrier, None };
    static constexpr std::size_t kMaxSignalDurations = 16384;

    void Mode2(EWord word, std::string_view value);
    void Duration(EWord word, long long value);
    void EndMode2();
    void FlushPronto();
    void OtherForm(std::string_view line);
    void Fault(int line, const std::string& why);

    ESignalView m_eView;
    ISignalSink& m_sink;
    int m_nSplitUs;  // a space this long ends a signal
    int m_nLine = 0; // the last line read
    int m_nCarrierHz = 0;
    bool m_bCarrierGiven = false;
    // The mode2 signal under way (its room is kept for the next), its first
    // line, and whether a fault spoilt it: it is then dropped up to its end.
    CIrSignal m_signal;
    int m_nSignalLine = 0;
    bool m_bSkipping = false;
    int m_nSkippedSpaceUs = 0; // the space a skipped signal ends in, so far
    CIrSignal m_other;         // a Pronto or microseconds signal, its room kept
    std::string m_strPronto;   // a Pronto code read on over lines
    int m_nProntoLine = 0;
};

} // namespace ircode
