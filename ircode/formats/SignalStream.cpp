#include "ircode/formats/SignalStream.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "ircode/TextScan.h"
#include "ircode/formats/DurationText.h"
#include "ircode/formats/Format.h"
#include "ircode/formats/Pronto.h"

namespace ircode {

namespace {

bool IsBlank(char ch) { return ch == ' ' || ch == '\t' || ch == '\r'; }

// Hex digits and blanks, the first word four digits: a Pronto code or a
// line of one.
bool IsHexWords(std::string_view line)
{
    if (line.size() < 4 || (line.size() > 4 && !IsBlank(line[4]))) return false;
    for (char ch : line)
        if (!std::isxdigit(static_cast<unsigned char>(ch)) && !IsBlank(ch)) return false;
    return true;
}

// More words of a wrapped Pronto code: every word four hex digits, and the
// first not a learned code's own start (0000, 0100), which begins a new code.
bool IsProntoContinuation(std::string_view line)
{
    if (!IsHexWords(line) || line.substr(0, 4) == "0000" || line.substr(0, 4) == "0100") return false;
    int digits = 0;
    for (size_t i = 0; i <= line.size(); ++i) {
        if (i < line.size() && std::isxdigit(static_cast<unsigned char>(line[i]))) {
            ++digits;
            continue;
        }
        if (digits != 0 && digits != 4) return false;
        digits = 0;
    }
    return true;
}

// Whether a Pronto text holds the words its header counts (or more, or is
// too long to wait for): 4 + 2 per burst pair of words 3 and 4.
bool ProntoComplete(const std::string& text)
{
    constexpr size_t kMaxProntoBytes = 2 << 20;
    if (text.size() > kMaxProntoBytes) return true;
    unsigned long header[4] = {};
    size_t words = 0;
    for (size_t at = text.find_first_not_of(" \t\r"); at != std::string::npos;
         at = text.find_first_not_of(" \t\r", text.find_first_of(" \t\r", at))) {
        if (words < 4) header[words] = std::strtoul(text.c_str() + at, nullptr, 16);
        ++words;
        if (words > 4 && words >= 4 + 2 * (header[2] + header[3])) return true;
    }
    return words >= 4 && words >= 4 + 2 * (header[2] + header[3]);
}

// In the order of the reader's words.
constexpr std::string_view kMode2Words[] = {"pulse", "space", "timeout", "carrier"};

} // namespace

CSignalStream::CSignalStream(ESignalView view, ISignalSink& sink)
    : m_eView(view), m_sink(sink),
      // One key of a file is one signal whatever its gaps: a remote's key
      // may repeat with pauses longer than a stream's split.
      m_nSplitUs(view == ESignalView::Stream ? kSignalGapUs : kMaxDurationUs + 1)
{
}

void CSignalStream::Line(std::string_view line)
{
    ++m_nLine;
    if (m_nLine == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3); // a Windows editor's mark
    line = TrimBlanks(line);
    if (!m_strPronto.empty()) {
        if (IsProntoContinuation(line)) {
            m_strPronto.append(" ").append(line);
            if (ProntoComplete(m_strPronto)) FlushPronto();
            return;
        }
        FlushPronto();
    }
    // A blank or # line ends a signal in a stream: a remote written as mode2
    // puts a "# NAME" line before each key, and its gaps are under 100 ms.
    // In a key they are nothing (its name line was taken off before).
    if (line.empty() || line.front() == '#') {
        if (m_eView == ESignalView::Stream) EndMode2();
        return;
    }
    if (IsBanner(line)) return;
    for (size_t row = 0; row < std::size(kMode2Words); ++row) {
        const std::string_view word = kMode2Words[row];
        if (line.size() > word.size() && StartsWith(line, word) && IsBlank(line[word.size()])) {
            Mode2(static_cast<EWord>(row), line.substr(word.size()));
            return;
        }
    }
    if (m_eView == ESignalView::Key) {
        Fault(m_nLine, "expected 'pulse N' or 'space N', found " + Quoted(line));
        return;
    }
    EndMode2();
    OtherForm(line);
}

void CSignalStream::End()
{
    FlushPronto();
    EndMode2();
}

void CSignalStream::Mode2(EWord word, std::string_view text)
{
    text = TrimBlanks(text);
    if (word == EWord::Carrier) {
        // A carrier line holds for the signal under way and those after it,
        // as mode2 reports it once it has measured one.
        long long hz = 0;
        if (!ReadWhole(text, 0, kMaxCarrierHz, hz)) {
            Fault(m_nLine, "'carrier' needs a frequency in Hz (0 to " + std::to_string(kMaxCarrierHz) + "), not " +
                               Quoted(text));
            return;
        }
        m_nCarrierHz = static_cast<int>(hz);
        m_bCarrierGiven = true;
        return;
    }
    // Any run of digits: a long pause is printed as a large number (a
    // driver's largest, 16777215), and is held to the limit below.
    long long us = 0;
    size_t i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        us = std::min<long long>(us * 10 + (text[i] - '0'), kMaxDurationUs + 1LL);
    if (i == 0 || i != text.size()) {
        Fault(m_nLine, Quoted(text) + " is not a duration in microseconds (1 or more)");
        return;
    }
    Duration(word, us);
}

void CSignalStream::Duration(EWord word, long long value)
{
    // No receiver measures a duration of 0: such a line is damage, as a
    // word that is no number is.
    if (value <= 0) {
        Fault(m_nLine, "'0' is not a duration in microseconds (1 or more)");
        return;
    }
    const int us = static_cast<int>(std::min<long long>(value, kMaxDurationUs));
    const bool pulse = word == EWord::Pulse;
    std::vector<int>& d = m_signal.introUs;
    // A timeout is the receiver saying the silence has lasted: in a stream
    // it ends the signal, in a key it is the space it measured.
    const bool timeout = word == EWord::Timeout && m_eView == ESignalView::Stream;
    if (m_bSkipping) {
        m_nSkippedSpaceUs = pulse ? 0 : std::min(m_nSkippedSpaceUs + us, kMaxDurationUs);
        m_bSkipping = !timeout && m_nSkippedSpaceUs < m_nSplitUs;
        return;
    }
    if (!pulse && d.empty()) return; // the silence before the first pulse is no part of a signal
    if (d.empty()) m_nSignalLine = m_nLine;
    // Lines of one kind in a row are one duration (a receiver splits a long
    // one), held to the limit.
    if (d.size() % 2 == (pulse ? 1u : 0u)) {
        d.back() = std::min(d.back() + us, kMaxDurationUs);
    } else if (d.size() < kMaxSignalDurations) {
        d.push_back(us);
    } else if (m_eView == ESignalView::Stream) {
        // No protocol has a frame this long: the gap that would have ended
        // it was lost, and the rest of the stream still reads.
        m_sink.Fault(m_nSignalLine, "a mode2 signal of more than " + std::to_string(kMaxSignalDurations) +
                                        " durations without a space of 100 ms or more; it is skipped");
        d.clear();
        m_nSkippedSpaceUs = pulse ? 0 : us;
        m_bSkipping = !timeout && m_nSkippedSpaceUs < m_nSplitUs;
        return;
    } else {
        Fault(m_nLine, "more than " + std::to_string(kMaxSignalDurations) + " durations");
        return;
    }
    if (!pulse && (timeout || d.back() >= m_nSplitUs)) EndMode2();
}

void CSignalStream::Fault(int line, const std::string& why)
{
    // A stream goes on past a faulty line, but not with the signal it falls
    // in: the rest of that signal would read as another one. A key's file
    // is refused at its first fault, so its key is dropped whole.
    m_signal.introUs.clear();
    m_bSkipping = true;
    m_nSkippedSpaceUs = 0;
    m_sink.Fault(line, m_eView == ESignalView::Stream ? why + "; the signal it is in is skipped" : why);
}

void CSignalStream::EndMode2()
{
    m_bSkipping = false;
    m_nSkippedSpaceUs = 0;
    if (m_signal.introUs.empty()) return;
    m_signal.nCarrierHz = m_bCarrierGiven ? m_nCarrierHz : 0;
    m_sink.Signal(m_nSignalLine, m_signal, m_bCarrierGiven);
    m_signal.introUs.clear();
}

void CSignalStream::FlushPronto()
{
    if (m_strPronto.empty()) return;
    std::string why;
    if (ReadProntoSignal(m_strPronto, m_other, why))
        m_sink.Signal(m_nProntoLine, m_other, true);
    else
        m_sink.Fault(m_nProntoLine, "not a signal (" + why + "): " + CSignalStream::kWhatIsASignal);
    m_strPronto.clear();
}

void CSignalStream::OtherForm(std::string_view line)
{
    // A Pronto code wrapped over several lines, as codes are pasted from
    // forums and databases, is read on until it has the words it counts.
    if (IsHexWords(line)) {
        m_strPronto.assign(line);
        m_nProntoLine = m_nLine;
        if (ProntoComplete(m_strPronto)) FlushPronto();
        return;
    }
    std::string why;
    m_other = CIrSignal{};
    if (ReadDurationText(line, m_other.introUs, why))
        m_sink.Signal(m_nLine, m_other, false);
    else
        m_sink.Fault(m_nLine, "not a signal (" + why + "): " + CSignalStream::kWhatIsASignal);
}

} // namespace ircode
