// decode: signals, one a line (Pronto hex or +mark -space microseconds) or
// as mode2 text, each named by the protocols that fit it.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

#include "cli/DecodeDiff.h"
#include "cli/DecodeText.h"
#include "cli/Interrupt.h"
#include "cli/Options.h"
#include "ircode/SignalCode.h"
#include "ircode/formats/DurationText.h"
#include "ircode/formats/Format.h"
#include "ircode/formats/Json.h"
#include "ircode/formats/MatchText.h"
#include "ircode/formats/Pronto.h"

using namespace ircode;

namespace {

// A mode2 signal ends at a space this long: longer than any frame's gap,
// shorter than the pause between two presses.
constexpr long kSignalGapUs = 100000;
// A duration is held to 10 s, and a signal to the durations any reader takes.
constexpr long kMaxDurationUs = 10000000;
constexpr size_t kMaxSignalDurations = 16384;

constexpr COptionSpec kDecodeOptions[] = {
    {"format", 'f', EArgKind::Choice, "F", "text (default) or json: one object a line", "text json"},
    {"explain", 'e', EArgKind::Protocol, "PROTOCOL", "say for each signal whether PROTOCOL fits it, and where not why",
     nullptr},
    {"diff", 'd', EArgKind::File, "A", "compare the code in A with the one in FILE byte by byte and bit by bit",
     nullptr},
};

constexpr size_t kMaxLineBytes = 16 << 20;
constexpr int kMaxPresses = 16; // presses read from one capture
constexpr const char* kWhatIsASignal = "give Pronto hex, +mark -space microseconds, or mode2 pulse/space lines";

// Hex digits and blanks, the first word four digits: a Pronto code or a
// line of one.
bool IsHexWords(const char* begin, const char* end)
{
    if (end - begin < 4 || (end - begin > 4 && begin[4] != ' ' && begin[4] != '\t')) return false;
    for (const char* p = begin; p < end; ++p)
        if (!std::isxdigit(static_cast<unsigned char>(*p)) && *p != ' ' && *p != '\t' && *p != '\r') return false;
    return true;
}

// More words of a wrapped Pronto code: every word four hex digits, and the
// first not a learned code's own start (0000, 0100), which begins a new code.
bool IsProntoContinuation(const char* begin, const char* end)
{
    if (!IsHexWords(begin, end) || std::strncmp(begin, "0000", 4) == 0 || std::strncmp(begin, "0100", 4) == 0)
        return false;
    int digits = 0;
    for (const char* p = begin; p <= end; ++p) {
        if (p < end && std::isxdigit(static_cast<unsigned char>(*p))) {
            ++digits;
            continue;
        }
        if (digits != 0 && digits != 4) return false;
        digits = 0;
    }
    return true;
}

// Where no line was a signal, the format a file of codes in another format
// has (its start is enough for those with a mark of their own), so that the
// user is sent to the command that reads it.
std::string OtherFormatHint(const std::string& path, std::string_view head)
{
    for (const CFormatRow* row : FormatTable()) {
        const std::string_view name = row->pszName;
        std::string why;
        if (name != "pronto" && name != "mode2" && name != "durations" && row->pfnSniff(head, why) == 2)
            return (path == "-" ? std::string("standard input") : path) + " is in the " + row->pszName + " format (" +
                   why + "): `irlearner show " + path + "` names the protocol of each of its keys";
    }
    return {};
}

// Whether a Pronto text holds the words its header counts (or more, or is
// too long to wait for): 4 + 2 per burst pair of words 3 and 4.
bool ProntoComplete(const std::string& text)
{
    constexpr size_t kMaxProntoBytes = 2 << 20;
    if (text.size() > kMaxProntoBytes) return true;
    std::vector<unsigned long> header;
    size_t words = 0;
    for (size_t at = text.find_first_not_of(" \t\r"); at != std::string::npos;
         at = text.find_first_not_of(" \t\r", text.find_first_of(" \t\r", at))) {
        if (++words <= 4) header.push_back(std::strtoul(text.c_str() + at, nullptr, 16));
        if (words > 4 && words >= 4 + 2 * (header[2] + header[3])) return true;
    }
    return words >= 4 && words >= 4 + 2 * (header[2] + header[3]);
}

enum class EMode2 { Pulse, Space, Timeout, Carrier, None };

// Lines of a file through one growing buffer, without their line feed.
// The file is read with read(2), which hands over what has arrived: a
// recording piped in live (mode2 | irlearner decode -) is decoded as it
// comes, and what was decoded is written out before each wait for more.
class CLineReader {
public:
    explicit CLineReader(int fd) : m_fd(fd), m_buffer(1 << 18) {}

    bool Next(const char*& begin, const char*& end)
    {
        for (;;) {
            const char* at = m_buffer.data() + m_nPos;
            const char* stop = m_buffer.data() + m_nEnd;
            if (const void* nl = std::memchr(at, '\n', size_t(stop - at))) {
                begin = at;
                end = static_cast<const char*>(nl);
                m_nPos = size_t(end - m_buffer.data()) + 1;
                return true;
            }
            if (m_bEof) {
                if (at == stop) return false;
                begin = at;
                end = stop;
                m_nPos = m_nEnd;
                return true;
            }
            // Keep the partial line, make room, read on.
            std::memmove(m_buffer.data(), at, size_t(stop - at));
            m_nEnd = size_t(stop - at);
            m_nPos = 0;
            if (m_nEnd == m_buffer.size()) {
                // A line this long is no signal; it goes on as one line, cut.
                if (m_buffer.size() >= kMaxLineBytes) {
                    begin = m_buffer.data();
                    end = begin + m_nEnd;
                    m_nPos = m_nEnd;
                    return true;
                }
                m_buffer.resize(m_buffer.size() * 2);
            }
            std::fflush(stdout);
            // The wait sees an interrupt however late it comes; a read alone
            // would miss one that came just before it.
            ssize_t n = 0;
            if (CInterrupt::WaitReadable(m_fd, -1) > 0) {
                do n = ::read(m_fd, m_buffer.data() + m_nEnd, m_buffer.size() - m_nEnd);
                while (n < 0 && errno == EINTR && !CInterrupt::Requested());
                if (n < 0 && errno == EINTR) n = 0; // interrupted: the input ends here
            }
            if (n > 0) m_nEnd += size_t(n);
            if (n < 0) m_bFailed = true;
            if (n <= 0) m_bEof = true;
        }
    }

    // The next line when it is a plain "pulse N" or "space N" line, held
    // whole in the buffer: parsed where it lies, so that a recording's lines
    // go by without a search for their end. Otherwise false, and nothing is
    // taken: Next reads the line.
    bool NextMode2(EMode2& word, long& value)
    {
        constexpr long kMaxDigits = 9; // below the limit a mode2 number is held to
        const char* p = m_buffer.data() + m_nPos;
        const char* stop = m_buffer.data() + m_nEnd;
        if (stop - p < 8 || p[5] != ' ') return false;
        if (std::memcmp(p, "pulse", 5) == 0)
            word = EMode2::Pulse;
        else if (std::memcmp(p, "space", 5) == 0)
            word = EMode2::Space;
        else
            return false;
        const char* digits = p + 6;
        const char* limit = std::min(stop, digits + kMaxDigits + 1);
        const char* q = digits;
        unsigned long v = 0;
        for (unsigned digit; q < limit && (digit = unsigned(*q) - '0') <= 9; ++q) v = v * 10 + digit;
        if (q == digits || q - digits > kMaxDigits || q == stop || *q != '\n') return false;
        value = long(v);
        m_nPos = size_t(q + 1 - m_buffer.data());
        return true;
    }

    bool Failed() const { return m_bFailed; }

private:
    int m_fd;
    std::vector<char> m_buffer;
    size_t m_nPos = 0, m_nEnd = 0;
    bool m_bEof = false, m_bFailed = false;
};

struct CInputLine {
    const char* begin;
    const char* end;
    int number;
};

const char* SkipBlanks(const char* p, const char* end)
{
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r')) ++p;
    return p;
}

struct CMode2Word {
    const char* pWord;
    size_t nLength;
};

constexpr CMode2Word kMode2Words[] = {{"pulse", 5}, {"space", 5}, {"timeout", 7}, {"carrier", 7}};

// The word a mode2 line starts with, followed by a blank. Every line of a
// long recording comes here: one row is compared, picked by its first letter.
EMode2 Mode2Word(const char* p, const char* end)
{
    for (size_t row = 0; row < std::size(kMode2Words); ++row) {
        const CMode2Word& word = kMode2Words[row];
        if (*p != word.pWord[0]) continue;
        const size_t n = word.nLength;
        if (size_t(end - p) <= n || (p[n] != ' ' && p[n] != '\t')) return EMode2::None;
        for (size_t i = 1; i < n; ++i)
            if (p[i] != word.pWord[i]) return EMode2::None;
        return static_cast<EMode2>(row);
    }
    return EMode2::None;
}

// "+9000 -4500 +560 ..." (signs optional but alternating when given), read
// as every command reads durations.
bool ParseMicroseconds(const char* p, const char* end, CIrSignal& signal, std::string& error)
{
    signal = CIrSignal{};
    return ReadDurationText(std::string_view(p, size_t(end - p)), signal.introUs, error);
}

// A fit's names point into the protocol set: the same name is most often
// the same pointer, which settles it without comparing the text.
bool SameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && (a.data() == b.data() || a == b);
}

bool SameFit(const CProtocolFit& a, const CProtocolFit& b)
{
    if (!SameName(a.protocol, b.protocol) || a.nParameters != b.nParameters ||
        !SameName(a.flipperProtocol, b.flipperProtocol) || a.nFlipperAddress != b.nFlipperAddress ||
        a.nFlipperCommand != b.nFlipperCommand || a.bRepeatDecoded != b.bRepeatDecoded ||
        a.bHasToggle != b.bHasToggle || a.nMinFrames != b.nMinFrames || a.bPartial != b.bPartial)
        return false;
    for (size_t i = 0; i < a.nParameters; ++i)
        if (a.parameters[i].second != b.parameters[i].second || !SameName(a.parameters[i].first, b.parameters[i].first))
            return false;
    return true;
}

bool SameFits(const std::vector<CProtocolFit>& a, const std::vector<CProtocolFit>& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), SameFit);
}

class CDecoder {
public:
    CDecoder(bool json, std::string explain) : m_bJson(json), m_strExplain(std::move(explain)) {}

    void Signal(int line, const CIrSignal& signal)
    {
        ++m_nSignals;
        if (!m_strExplain.empty()) {
            Explain(line, signal);
            return;
        }
        CommandProtocols().DecodeFits(signal, m_fits);
        // A recording repeats a key: the fits' text is written once and
        // reused while the fits stay the same (a signal no protocol names
        // has a text of its own).
        if (!m_bHaveText || m_fits.empty() || !SameFits(m_fits, m_lastFits)) {
            m_text.clear();
            AppendDecodeText(m_text, signal, m_fits, m_bJson);
            m_lastFits = m_fits;
            m_bHaveText = true;
        }
        // Two presses in one capture (a frame, its repeat code, another
        // frame): the first fit explains a part, and what follows it is
        // decoded as a press of its own, on the same line.
        m_then.clear();
        const CIrSignal* rest = &signal;
        for (int press = 1; press < kMaxPresses && !m_fits.empty() && m_fits.front().bPartial; ++press) {
            if (!CommandProtocols().RestAfter(*rest, m_fits.front(), m_rest[press % 2])) break;
            rest = &m_rest[press % 2];
            CommandProtocols().DecodeFits(*rest, m_fits);
            if (m_fits.empty()) break;
            m_then += m_bJson ? ", " : "; then ";
            const size_t listed = std::min(m_fits.size(), kMaxFitsListed), more = m_fits.size() - listed;
            if (m_bJson) {
                AppendDecodedJson(m_then, {m_fits.begin(), m_fits.begin() + std::ptrdiff_t(listed)});
            } else {
                for (size_t i = 0; i < listed; ++i) {
                    if (i) m_then += "; ";
                    AppendMatchText(m_then, m_fits[i]);
                }
                if (more) m_then += "; and " + std::to_string(more) + " more";
            }
        }
        // One line built in a reused buffer, written at once.
        std::string& text = m_line;
        text = m_bJson ? "{\"line\": " : "line ";
        text += std::to_string(line);
        text += m_bJson ? ", \"decoded\": " : ": ";
        text += m_text;
        if (!m_then.empty()) {
            if (m_bJson) text += ", \"then\": [";
            text += m_bJson ? m_then.substr(2) : m_then;
            if (m_bJson) text += "]";
        }
        text += m_bJson ? "}\n" : "\n";
        std::fwrite(text.data(), 1, text.size(), stdout);
    }

    // One protocol alone: its fit, or where its best attempt failed.
    void Explain(int line, const CIrSignal& signal)
    {
        CProtocolExplanation explanation;
        CommandProtocols().Explain(signal, m_strExplain, explanation);
        std::string fit;
        if (explanation.bFits) AppendMatchText(fit, explanation.match);
        std::string text;
        if (m_bJson) {
            text = "{\"line\": " + std::to_string(line) + ", \"protocol\": " + JsonString(m_strExplain) +
                   ", \"fits\": " +
                   (explanation.bFits ? "true, \"fit\": " + JsonString(fit)
                                      : "false, \"why\": " + JsonString(explanation.strWhyNot)) +
                   "}\n";
        } else {
            text = "line " + std::to_string(line) + ": " + m_strExplain + ": " +
                   (explanation.bFits ? "fits: " + fit : "no fit: " + explanation.strWhyNot) + "\n";
        }
        std::fwrite(text.data(), 1, text.size(), stdout);
    }

    void Error(int line, const std::string& why)
    {
        ++m_nErrors;
        PrintError("line " + std::to_string(line) + ": " + why);
        if (m_bJson) std::printf("{\"line\": %d, \"error\": %s}\n", line, JsonString(why).c_str());
    }

    // mode2: pulse and space lines; a long space, a timeout or the end closes the signal.
    void Mode2(const CInputLine& line)
    {
        const EMode2 word = Mode2Word(line.begin, line.end);
        if (word == EMode2::None) {
            Error(line.number, std::string("not a signal: ") + kWhatIsASignal);
            return;
        }
        const char* p = SkipBlanks(line.begin + kMode2Words[size_t(word)].nLength, line.end);
        long value = 0;
        const char* digits = p;
        while (p < line.end && *p >= '0' && *p <= '9' && value < 1000000000L) value = value * 10 + (*p++ - '0');
        if (p == digits || SkipBlanks(p, line.end) != line.end) {
            Error(line.number, "a mode2 line needs a number of microseconds");
            return;
        }
        Mode2Value(line.number, word, value);
    }

    // Mode2Value's common case, a pulse or space that adds a duration to a
    // signal under way, small enough to go inline into the read loop.
    bool Mode2Quick(EMode2 word, long value)
    {
        std::vector<int>& d = m_mode2.introUs;
        if (m_bSkipping || d.empty() || value >= kSignalGapUs || d.size() >= kMaxSignalDurations ||
            (d.size() % 2 == 0) != (word == EMode2::Pulse))
            return false;
        d.push_back(static_cast<int>(value));
        return true;
    }

    void Mode2Value(int number, EMode2 word, long value)
    {
        const bool pulse = word == EMode2::Pulse;
        const bool space = word == EMode2::Space || word == EMode2::Timeout;
        if (word == EMode2::Carrier) {
            m_mode2.nCarrierHz = static_cast<int>(value);
            return;
        }
        const bool ends = space && (value >= kSignalGapUs || word == EMode2::Timeout);
        if (m_bSkipping) { // an overlong signal is dropped up to its end
            m_bSkipping = !ends;
            return;
        }
        std::vector<int>& d = m_mode2.introUs;
        const int us = static_cast<int>(std::min(value, kMaxDurationUs));
        if (!pulse && d.empty()) return; // silence before the first pulse
        if (d.empty()) m_nMode2Line = number;
        // Lines of one kind in a row are one duration, held to the limit.
        if (d.size() % 2 == (pulse ? 1u : 0u)) {
            d.back() = int(std::min<long>(long(d.back()) + us, kMaxDurationUs));
        } else if (d.size() < kMaxSignalDurations) {
            d.push_back(us);
        } else {
            Error(m_nMode2Line, "a mode2 signal of more than " + std::to_string(kMaxSignalDurations) +
                                    " durations without a space of 100 ms or more; it is skipped");
            m_mode2.introUs.clear();
            m_bSkipping = !ends;
            return;
        }
        if (!pulse && (ends || d.back() >= kSignalGapUs)) FlushMode2();
    }

    void FlushMode2()
    {
        m_bSkipping = false;
        if (m_mode2.introUs.empty()) return;
        Signal(m_nMode2Line, m_mode2);
        // The carrier holds for the signals after; the durations' room is kept for the next.
        m_mode2.introUs.clear();
    }

    int m_nErrors = 0;
    int m_nSignals = 0;

private:
    bool m_bJson;
    std::string m_strExplain; // the protocol to explain; empty: decode with every protocol
    std::string m_line;
    std::vector<CProtocolFit> m_fits, m_lastFits;
    std::string m_text; // what m_lastFits look like
    std::string m_then; // the presses after the first, as the line adds them
    CIrSignal m_rest[2];
    bool m_bHaveText = false;
    CIrSignal m_mode2;
    int m_nMode2Line = 0;
    bool m_bSkipping = false;
};

int RunDecode(const CGlobalOptions& global, const COptions& options)
{
    const std::string format = options.Get("format", "text");
    if (format != "text" && format != "json")
        return UsageError("decode", "--format takes text or json, not '" + format + "'");
    if (options.Has("diff")) {
        if (options.positional.size() != 1) return UsageError("decode", "--diff A takes the other code's FILE");
        return RunDecodeDiff(global, options.Get("diff"), options.positional[0], format == "json");
    }
    // Found as encode finds it: another name, or another case where one protocol answers.
    std::string explain = options.Get("explain", ""), notFound;
    if (options.Has("explain") && !CommandProtocols().FindProtocol(options.Get("explain", ""), explain, notFound))
        return UsageError("decode", "--explain: " + (notFound.rfind("unknown protocol", 0) == 0
                                                         ? "no protocol named " + options.Get("explain", "") +
                                                               " (irlearner protocols lists them)"
                                                         : notFound));
    const std::string path = options.positional.empty() ? "-" : options.positional[0];
    std::error_code ec;
    if (path != "-" && std::filesystem::is_directory(path, ec)) {
        PrintError(path + ": " + std::strerror(EISDIR));
        return kExitFailure;
    }
    FILE* file = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
    if (!file) {
        PrintError(path + ": " + std::strerror(errno));
        return kExitFailure;
    }
    // Line by line through a buffer: a long mode2 recording is never held
    // whole. Output to a file or pipe goes out in large writes (and before
    // each wait for input).
    static char s_output[1 << 18];
    if (!::isatty(STDOUT_FILENO)) std::setvbuf(stdout, s_output, _IOFBF, sizeof s_output);
    CDecoder decoder(format == "json", explain);
    CLineReader reader(::fileno(file));
    int number = 0;
    // A Pronto code wrapped over several lines, as codes are pasted from
    // forums and databases, is read on until it has the words it counts.
    std::string pronto;
    int prontoLine = 0;
    std::string head; // the input's start, to name its format where no line was a signal
    constexpr size_t kHeadBytes = 4096;
    const auto flushPronto = [&] {
        if (pronto.empty()) return;
        CIrSignal signal;
        std::string why;
        if (ReadProntoSignal(pronto, signal, why))
            decoder.Signal(prontoLine, signal);
        else
            decoder.Error(prontoLine, "not a signal (" + why + "): " + kWhatIsASignal);
        pronto.clear();
    };
    for (const char *begin, *eol;;) {
        // Plain pulse and space lines straight from the buffer, once the
        // input's start is kept for the hint.
        EMode2 word;
        long value = 0;
        if (CInterrupt::Requested()) break;
        if (number > 0 && pronto.empty() && head.size() >= kHeadBytes)
            while (!CInterrupt::Requested() && reader.NextMode2(word, value)) {
                ++number;
                if (!decoder.Mode2Quick(word, value)) decoder.Mode2Value(number, word, value);
            }
        if (!reader.Next(begin, eol)) break;
        ++number;
        if (number == 1 && eol - begin >= 3 && std::memcmp(begin, "\xEF\xBB\xBF", 3) == 0)
            begin += 3; // a Windows editor's byte order mark
        const CInputLine line{SkipBlanks(begin, eol), eol, number};
        if (head.size() < kHeadBytes)
            head.append(begin, std::min<size_t>(size_t(eol - begin), kHeadBytes - head.size())).append("\n");
        if (!pronto.empty()) {
            if (IsProntoContinuation(line.begin, line.end)) {
                pronto.append(" ").append(line.begin, line.end);
                if (ProntoComplete(pronto)) flushPronto();
                continue;
            }
            flushPronto();
        }
        // A blank or comment line ends a mode2 signal: a remote written as mode2
        // puts a "# NAME" line before each key, and its gaps are under 100 ms.
        if (line.begin == line.end || *line.begin == '#') {
            decoder.FlushMode2();
            continue;
        }
        const char c = *line.begin;
        if (c == 'p' || c == 's' || c == 't' || c == 'c') {
            decoder.Mode2(line);
            continue;
        }
        decoder.FlushMode2();
        if (IsHexWords(line.begin, line.end)) {
            pronto.assign(line.begin, line.end);
            prontoLine = number;
            if (ProntoComplete(pronto)) flushPronto();
            continue;
        }
        CIrSignal signal;
        std::string why;
        if (ParseMicroseconds(line.begin, line.end, signal, why)) {
            decoder.Signal(number, signal);
            continue;
        }
        decoder.Error(number, "not a signal (" + why + "): " + kWhatIsASignal);
    }
    if (CInterrupt::Requested()) { // what was decoded is out; the rest is not read
        if (file != stdin) std::fclose(file);
        return kExitCancelled;
    }
    flushPronto();
    const bool failed = reader.Failed();
    if (file != stdin) std::fclose(file);
    if (failed) {
        PrintError(path + ": read error");
        return kExitFailure;
    }
    decoder.FlushMode2();
    if (decoder.m_nSignals == 0 && decoder.m_nErrors > 0)
        if (const std::string hint = OtherFormatHint(path, head); !hint.empty()) PrintError(hint);
    if (decoder.m_nSignals == 0 && decoder.m_nErrors == 0) {
        PrintError((path == "-" ? std::string("standard input") : path) + ": no signal found; " + kWhatIsASignal);
        return kExitFailure;
    }
    return decoder.m_nErrors ? kExitFailure : kExitOk;
}

} // namespace

extern const CCommand g_cmdDecode = {
    "decode",
    "name the protocol of each signal in a file",
    "decode [OPTIONS] [FILE|-]",
    "\n"
    "Reads signals, one a line, as Pronto hex (a code wrapped over lines is\n"
    "read on until it has the words it counts) or as signed microseconds\n"
    "(+9000 -4500 +560 ...), or as LIRC mode2 text (pulse/space lines; a\n"
    "signal ends at a space of 100 ms or more, a timeout, a blank line or a\n"
    "# comment line), and prints every protocol that fits each, best first:\n"
    "our name with its IRP parameters, and the .ir file's protocol, address\n"
    "and command where that format has one. With --explain PROTOCOL each\n"
    "signal is tried with that protocol alone: its fit, or where the attempt\n"
    "that got furthest failed, what was measured and what was wanted; the\n"
    "protocol is found by another name too, and ignoring case where only one\n"
    "protocol answers. A fit that explains only part of a signal, where none\n"
    "explains all of it, says (frame only). A signal no protocol explains is\n"
    "inferred: its coding, sections, bits, bytes and check, how it repeats,\n"
    "and an IRP with every value bound that renders it back (encode --irp\n"
    "builds it, protocols add keeps it). --diff A FILE compares the code in A\n"
    "with the one in FILE (any format show reads; FILE:KEY names a key of a\n"
    "remote) section by section, byte by byte and bit by bit: how the bits a\n"
    "setting moves are found.\n",
    kDecodeOptions,
    EArgKind::File,
    1,
    "Lines that are not a signal are reported on standard error with their\n"
    "number and the rest go on; the exit code is then 1. A file of codes in\n"
    "another format (.ir, lircd.conf, JSON, ...) is named, with the command\n"
    "that reads it (irlearner show FILE).\n",
    "  echo '+9024 -4512 +564 -564 ...' | irlearner decode\n"
    "  irlearner decode --format json capture.mode2\n"
    "  irlearner decode --explain NEC1 capture.mode2\n"
    "  irlearner decode --diff cool22.json cool23.json\n",
    RunDecode,
};
