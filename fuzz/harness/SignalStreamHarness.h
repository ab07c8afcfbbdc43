// Arbitrary text through the signal-stream reader, in both views: decode's
// inline runs of plain lines (buffers ending anywhere) and a line at a time
// must hand on the same events, each fault with a reason, each signal sound.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ircode/formats/Format.h"
#include "ircode/formats/SignalStream.h"

namespace SignalStreamText {

// Flattens the reader's callbacks into text, one S or F entry per event with its line number, so
// that two readings compare as plain strings. What is wrong with an event itself goes to
// m_strProblem, where a later problem replaces an earlier one.
class CRecord final : public ircode::ISignalSink {
public:
    void Signal(int line, const ircode::CIrSignal& signal, bool carrierGiven) override
    {
        ++m_nSignals;
        // A carrier that was not given is written as a dash, so readings that disagree only on
        // whether it was stated still compare unequal.
        m_strEvents += "S" + std::to_string(line) + ":" + (carrierGiven ? std::to_string(signal.nCarrierHz) : "-");
        for (int us : signal.introUs) m_strEvents += " " + std::to_string(us);
        m_strEvents += "\n";
        if (signal.introUs.empty() && signal.repeatUs.empty()) m_strProblem = "an empty signal";
        if (signal.nCarrierHz < 0 || signal.nCarrierHz > ircode::kMaxCarrierHz) m_strProblem = "carrier out of range";
        for (int us : signal.introUs)
            if (us <= 0 || us > ircode::kMaxDurationUs) m_strProblem = "duration " + std::to_string(us);
    }
    void Fault(int line, const std::string& why) override
    {
        m_strEvents += "F" + std::to_string(line) + " " + why + "\n";
        if (why.empty()) m_strProblem = "a fault without a reason";
    }
    std::string m_strEvents, m_strProblem;
    int m_nSignals = 0;
};

// Reads the whole text once. A chunk of 0 hands over each line by itself; otherwise PlainLines is
// first offered at most chunk bytes, and the line it stops at goes to Line whole, even past the
// buffer's end. That step moves p on when PlainLines takes nothing, so one-byte buffers still
// finish.
inline CRecord Feed(ircode::ESignalView view, std::string_view text, size_t chunk)
{
    CRecord record;
    ircode::CSignalStream stream(view, record);
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        if (chunk) {
            const char* stop = end - p > std::ptrdiff_t(chunk) ? p + chunk : end;
            p = stream.PlainLines(p, stop, [] { return true; });
            // Without this, a text used up by PlainLines would bring an extra empty line that the
            // line-by-line reading never gets.
            if (p == end) break;
        }
        const char* eol = p;
        while (eol < end && *eol != '\n') ++eol;
        stream.Line(std::string_view(p, size_t(eol - p)));
        p = eol < end ? eol + 1 : end;
    }
    stream.End();
    return record;
}

inline std::string Run(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (ircode::ESignalView view : {ircode::ESignalView::Stream, ircode::ESignalView::Key}) {
        const char* name = view == ircode::ESignalView::Stream ? "stream" : "key";
        // The line-by-line reading is the reference: its signals are checked here, and the
        // buffered readings must match its events.
        const CRecord lines = Feed(view, text, 0);
        if (!lines.m_strProblem.empty()) return std::string(name) + ": " + lines.m_strProblem;
        if (view == ircode::ESignalView::Key && lines.m_nSignals > 1) return "a key read as several signals";
        // Buffers of every size from a few lines' worth down to one byte.
        for (size_t chunk : {size_t(4096), size_t(17 + size % 61), size_t(9), size_t(1)}) {
            const CRecord runs = Feed(view, text, chunk);
            if (runs.m_strEvents != lines.m_strEvents)
                return std::string(name) + ": plain runs in buffers of " + std::to_string(chunk) +
                       " read otherwise than line by line:\n" + runs.m_strEvents + "---\n" + lines.m_strEvents;
        }
    }
    return {};
}

} // namespace SignalStreamText
