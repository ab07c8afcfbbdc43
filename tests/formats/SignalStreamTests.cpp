// The signal-stream reader on each rule's edge, in both views: where a
// signal ends, the values and lines it refuses, the carrier, and that the
// inline run of plain lines reads exactly as a line at a time does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ircode/formats/SignalStream.h"

using namespace ircode;

namespace {

// Each event as text: "S<line>:<carrier or ->:<durations>" for a signal,
// "F<line>" for a fault (whose reasons are kept apart).
class CEvents final : public ISignalSink {
public:
    // The line number is that of the signal's first duration, so a wrong start shows even where
    // the durations are right. Only introUs is written out; a signal's repeat part would not
    // appear in the text.
    void Signal(int line, const CIrSignal& signal, bool carrierGiven) override
    {
        // The separator goes in front of every event but the first, so signals and faults share
        // one string and their order is compared too.
        m_strEvents += (m_strEvents.empty() ? "S" : " | S") + std::to_string(line) + ":" +
                       (carrierGiven ? std::to_string(signal.nCarrierHz) : std::string("-")) + ":";
        for (size_t i = 0; i < signal.introUs.size(); ++i)
            m_strEvents += (i ? " " : "") + std::to_string(signal.introUs[i]);
    }
    void Fault(int line, const std::string& why) override
    {
        // Only the line goes into the events; the reason is collected in m_strWhy, so a row can
        // match a part of it without spelling it out in its events.
        m_strEvents += (m_strEvents.empty() ? "F" : " | F") + std::to_string(line);
        m_strWhy += why + "\n";
    }
    std::string m_strEvents, m_strWhy;
};

// Fed as decode feeds it (runs of plain lines where they lie, the rest a
// line at a time), or every line through Line as the mode2 row does.
CEvents Read(ESignalView view, const std::string& text, bool plainRuns)
{
    // The sink is made before the stream that reports to it, and is returned only after End, when
    // the last signal has come in.
    CEvents events;
    CSignalStream stream(view, events);
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        // PlainLines gives back where it stopped. At the end there is nothing left for Line;
        // otherwise p is at a line it did not take, and Line must take that one or the loop would
        // not move on.
        if (plainRuns && (p = stream.PlainLines(p, end, [] { return true; })) == end) break;
        const char* eol = p;
        while (eol < end && *eol != '\n') ++eol;
        // The line goes in without its line feed but with a carriage return if it has one, so the
        // CRLF row tests the reader and not this loop.
        stream.Line(std::string_view(p, size_t(eol - p)));
        // A last line without a line feed puts p at end; stepping one further would pass the end
        // of the text.
        p = eol < end ? eol + 1 : end;
    }
    // A signal with no gap after it is still open when the text runs out; without End, rows such
    // as the one whose last line is 'pulse 800' would lose it.
    stream.End();
    return events;
}

std::string Plain(int pairs, int markUs = 560, int spaceUs = 560)
{
    std::string text;
    for (int i = 0; i < pairs; ++i)
        text += "pulse " + std::to_string(markUs) + "\nspace " + std::to_string(spaceUs) + "\n";
    return text;
}

// One text with the events expected of it, in the form CEvents writes. The text is a std::string
// because the longest ones are built by Plain.
struct CRow {
    const char* name;
    ESignalView view;
    std::string text;
    std::string events;
    const char* why; // in the faults' reasons, where there are any
};

// The view decides what ends a signal: a stream is cut at long spaces, timeouts, blank lines and #
// lines, while a key reads through all of these as one signal.
constexpr ESignalView S = ESignalView::Stream;
constexpr ESignalView K = ESignalView::Key;

TEST(SignalStream, EachRuleAtItsEdge)
{
    // One short of the limit, because the last duration differs: Plain(8192) ends in a space of
    // 560, which joins the 100000 after it to make 100560, the 16384th.
    std::string full; // 16383 durations of 560 us
    for (int i = 0; i < 16383; ++i) full += (i ? " 560" : "560");
    const CRow rows[] = {
        {"a space of 100 ms ends a stream's signal and is kept", S, "pulse 900\nspace 100000\npulse 800\nspace 200\n",
         "S1:-:900 100000 | S3:-:800 200", ""},
        {"99,999 us does not", S, "pulse 900\nspace 99999\npulse 800\n", "S1:-:900 99999 800", ""},
        {"spaces in a row that reach 100 ms end it", S, "pulse 900\nspace 60000\nspace 60000\npulse 800\n",
         "S1:-:900 120000 | S4:-:800", ""},
        {"a key keeps its long pauses", K, "pulse 900\nspace 200000\npulse 800\n", "S1:-:900 200000 800", ""},
        {"a timeout ends a stream's signal, its value kept", S, "pulse 900\ntimeout 5\npulse 800\n",
         "S1:-:900 5 | S3:-:800", ""},
        {"in a key a timeout is a space", K, "pulse 900\ntimeout 5\npulse 800\n", "S1:-:900 5 800", ""},
        {"blank and # lines end a stream's signal", S, "pulse 900\nspace 100\n\npulse 800\nspace 100\n# x\npulse 700\n",
         "S1:-:900 100 | S4:-:800 100 | S7:-:700", ""},
        {"and are nothing in a key", K, "pulse 900\nspace 100\n\npulse 800\nspace 100\n# x\npulse 700\n",
         "S1:-:900 100 800 100 700", ""},
        {"mode2's banner is skipped in a stream", S,
         "Using driver default on device /dev/lirc0\nTrying device: /dev/lirc0\nspace 16777215\npulse 900\n",
         "S4:-:900", ""},
        {"and in a key", K, "Using driver default on device /dev/lirc0\npulse 900\nspace 300\n", "S2:-:900 300", ""},
        {"a driver's longest space is held to 10 s", K, "pulse 900\nspace 16777215\npulse 800\n",
         "S1:-:900 10000000 800", ""},
        {"as is a run of one kind", S, "pulse 6000000\npulse 6000000\nspace 5\n", "S1:-:10000000 5", ""},
        {"a 0 skips the stream's signal it is in, the next is read", S,
         "pulse 900\nspace 0\npulse 800\nspace 100000\npulse 700\n", "F2 | S5:-:700",
         "'0' is not a duration in microseconds (1 or more); the signal it is in is skipped"},
        {"a 0 in a key drops the key", K, "pulse 900\nspace 0\npulse 800\n", "F2",
         "'0' is not a duration in microseconds (1 or more)"},
        {"a bad number", S, "pulse 900\nspace 4x\npulse 700\n", "F2", "'4x' is not a duration in microseconds"},
        {"a bad line ends a mode2 signal and the next is read", S, "pulse 900\nspace 400\nhello\npulse 800\n",
         "S1:-:900 400 | F3 | S4:-:800", "not a signal ("},
        {"a key takes mode2 lines only", K, "pulse 900\nspace 400\nhello\npulse 800\n", "F3",
         "expected 'pulse N' or 'space N', found 'hello'"},
        {"a carrier line holds for the signals after it", S,
         "pulse 900\nspace 100000\ncarrier 36000\npulse 800\nspace 100000\npulse 700\n",
         "S1:-:900 100000 | S4:36000:800 100000 | S6:36000:700", ""},
        {"a carrier over 1 MHz is a fault", S, "carrier 1000001\npulse 900\nspace 100000\npulse 700\n", "F1 | S4:-:700",
         "'carrier' needs a frequency in Hz (0 to 1000000)"},
        {"CRLF line ends", S, "pulse 900\r\nspace 400\r\npulse 800\r\n", "S1:-:900 400 800", ""},
        {"no line feed after the last line", S, "pulse 900\nspace 400\npulse 800", "S1:-:900 400 800", ""},
        {"a byte order mark before the first line", K, "\xEF\xBB\xBFpulse 900\nspace 400\n", "S1:-:900 400", ""},
        {"microseconds and Pronto end a mode2 signal", S, "pulse 900\n+100 -100\npulse 800\n",
         "S1:-:900 | S2:-:100 100 | S3:-:800", ""},
        {"16384 durations are a stream's signal", S, Plain(8192) + "space 100000\n", "S1:-:" + full + " 100560", ""},
        {"one more is skipped up to its gap, the rest read on", S, Plain(8192) + "pulse 560\nspace 100000\npulse 700\n",
         "F1 | S16387:-:700",
         "a mode2 signal of more than 16384 durations without a space of 100 ms or more; it is skipped"},
        {"in a key it is a fault on the line that overflows", K, Plain(8192) + "pulse 560\n", "F16385",
         "more than 16384 durations"},
    };
    for (const CRow& row : rows) {
        // Both ways of feeding are held to the same expected text, so a rule changed in PlainLines
        // but not in Line, or the reverse, fails one of the two.
        for (bool plainRuns : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (plainRuns ? ", plain runs inline" : ", line by line"));
            const CEvents events = Read(row.view, row.text, plainRuns);
            EXPECT_EQ(events.m_strEvents, row.events);
            // A row with a reason needs only to find it within the collected text; a row without
            // one requires that no reason was given at all.
            if (*row.why)
                EXPECT_NE(events.m_strWhy.find(row.why), std::string::npos) << events.m_strWhy;
            else
                EXPECT_EQ(events.m_strWhy, "");
        }
    }
}

// A Pronto code wrapped over lines is one signal; cut short by a new code,
// it is a fault on its first line and the new one is read.
TEST(SignalStream, AWrappedProntoCodeIsReadOnUntilItsWordsAreIn)
{
    // The third and fourth words announce two pairs and none, so four words must follow the first
    // four: eight in all.
    const std::string words = "0000 006D 0002 0000 0157 00AC 0015 0689";
    const CEvents whole = Read(S, "0000 006D 0002 0000\n0157 00AC\n0015 0689\n", true);
    const CEvents once = Read(S, words + "\n", true);
    // 006D stands for a carrier of about 38 kHz, hence the prefix. This is an ASSERT because the
    // comparisons below build on this text.
    ASSERT_EQ(once.m_strEvents.rfind("S1:38", 0), 0u) << once.m_strEvents;
    EXPECT_EQ(whole.m_strEvents, once.m_strEvents);
    const CEvents cut = Read(S, "0000 006D 0002 0000\n0157 00AC\n" + words + "\n", true);
    EXPECT_EQ(cut.m_strEvents, "F1 | S3" + once.m_strEvents.substr(2));
    EXPECT_NE(cut.m_strWhy.find("not a signal ("), std::string::npos) << cut.m_strWhy;
}

} // namespace
