// decode: the input pushed line by line through the signal-stream reader,
// and each signal it hands on named by the protocols that fit it.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

#include "cli/DecodeDiff.h"
#include "cli/DecodeText.h"
#include "cli/Interrupt.h"
#include "cli/Options.h"
#include "ircode/SignalCode.h"
#include "ircode/formats/Format.h"
#include "ircode/formats/Json.h"
#include "ircode/formats/MatchText.h"
#include "ircode/formats/SignalStream.h"

using namespace ircode;

namespace {

constexpr COptionSpec kDecodeOptions[] = {
    {"format", 'f', EArgKind::Choice, "F", "text (default) or json: one object a line", "text json"},
    {"explain", 'e', EArgKind::Protocol, "PROTOCOL", "say for each signal whether PROTOCOL fits it, and where not why",
     nullptr},
    {"diff", 'd', EArgKind::File, "A", "compare the code in A with the one in FILE byte by byte and bit by bit",
     nullptr},
};

constexpr size_t kMaxLineBytes = 16 << 20;
constexpr int kMaxPresses = 16; // presses read from one capture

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
                // A line cut by an interrupt is no line: it is not read.
                if (at == stop || CInterrupt::Requested()) return false;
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

    // What is in the buffer past the lines taken, for a reader that takes
    // lines where they lie; TakeTo says how far it took.
    void Pending(const char*& begin, const char*& end) const
    {
        begin = m_buffer.data() + m_nPos;
        end = m_buffer.data() + m_nEnd;
    }
    void TakeTo(const char* at) { m_nPos = size_t(at - m_buffer.data()); }

    bool Failed() const { return m_bFailed; }

private:
    int m_fd;
    std::vector<char> m_buffer;
    size_t m_nPos = 0, m_nEnd = 0;
    bool m_bEof = false, m_bFailed = false;
};

// A fit's names point into the protocol set: the same name is most often
// the same pointer, which settles it without comparing the text.
bool SameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && (a.data() == b.data() || a == b);
}

bool SameFit(const CProtocolFit& a, const CProtocolFit& b)
{
    if (!SameName(a.strProtocol, b.strProtocol) || a.nParameters != b.nParameters ||
        !SameName(a.strFlipperProtocol, b.strFlipperProtocol) || a.nFlipperAddress != b.nFlipperAddress ||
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

class CDecoder final : public ISignalSink {
public:
    CDecoder(bool json, std::string explain, std::string source)
        : m_bJson(json), m_strExplain(std::move(explain)), m_strSource(std::move(source))
    {
    }

    // A carrier that no line gave stays 0: the text says it is unknown.
    void Signal(int line, const CIrSignal& signal, bool /*carrierGiven*/) override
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

    void Fault(int line, const std::string& why) override
    {
        ++m_nErrors;
        PrintError(m_strSource + ": line " + std::to_string(line) + ": " + why);
        if (m_bJson) std::printf("{\"line\": %d, \"error\": %s}\n", line, JsonString(why).c_str());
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
    std::string m_strSource; // the input's name, for a fault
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
    const std::string source = path == "-" ? std::string("standard input") : path;
    CDecoder decoder(format == "json", explain, source);
    CSignalStream stream(ESignalView::Stream, decoder);
    CLineReader reader(::fileno(file));
    std::string head; // the input's start, to name its format where no line was a signal
    constexpr size_t kHeadBytes = 4096;
    for (const char *begin, *eol;;) {
        if (CInterrupt::Requested()) break;
        // Plain pulse and space lines where they lie in the buffer, once
        // the input's start is kept for the hint.
        if (head.size() >= kHeadBytes) {
            const char *at, *stop;
            reader.Pending(at, stop);
            reader.TakeTo(stream.PlainLines(at, stop, [] { return !CInterrupt::Requested(); }));
        }
        if (!reader.Next(begin, eol)) break;
        if (head.size() < kHeadBytes) {
            if (stream.LineNumber() == 0 && eol - begin >= 3 && std::memcmp(begin, "\xEF\xBB\xBF", 3) == 0)
                begin += 3; // a Windows editor's byte order mark: no part of the format's first line
            head.append(begin, std::min<size_t>(size_t(eol - begin), kHeadBytes - head.size())).append("\n");
        }
        stream.Line(std::string_view(begin, size_t(eol - begin)));
    }
    if (CInterrupt::Requested()) { // what was decoded is out; the rest is not read
        if (file != stdin) std::fclose(file);
        return kExitCancelled;
    }
    stream.End();
    const bool failed = reader.Failed();
    if (file != stdin) std::fclose(file);
    if (failed) {
        PrintError(path + ": read error");
        return kExitFailure;
    }
    if (decoder.m_nSignals == 0 && decoder.m_nErrors > 0)
        if (const std::string hint = OtherFormatHint(path, head); !hint.empty()) PrintError(hint);
    if (decoder.m_nSignals == 0 && decoder.m_nErrors == 0) {
        PrintError(source + ": no signal found; " + CSignalStream::kWhatIsASignal);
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
    "(+9000 -4500 +560 ...), or as LIRC mode2 text (pulse/space lines, read\n"
    "as the mode2 format reads them; a signal ends at a space of 100 ms or\n"
    "more, a timeout, a blank line or a # comment line; a carrier line holds\n"
    "for the signals after it; mode2's banner is skipped), and prints every\n"
    "protocol that fits each, best first: our name with its IRP parameters,\n"
    "and the .ir file's protocol, address and command where that format has\n"
    "one. With --explain PROTOCOL each signal is tried with that protocol\n"
    "alone: its fit, or where the attempt that got furthest failed, what was\n"
    "measured and what was wanted; the protocol is found by another name too,\n"
    "and ignoring case where only one protocol answers. A fit that explains\n"
    "only part of a signal, where none explains all of it, says (frame only).\n"
    "A signal no protocol explains is inferred: its coding, sections, bits,\n"
    "bytes and check, how it repeats, and an IRP with every value bound that\n"
    "renders it back (encode --irp builds it, protocols add keeps it). --diff\n"
    "A FILE compares the code in A with the one in FILE (any format show\n"
    "reads; FILE:KEY names a key of a remote) section by section, byte by\n"
    "byte and bit by bit: how the bits a setting moves are found.\n",
    kDecodeOptions,
    EArgKind::File,
    1,
    "Lines that are not a signal are reported on standard error with the\n"
    "file's name and their number and the rest go on; a faulty mode2 line (a\n"
    "duration of 0 or no number, a carrier over 1 MHz) skips the signal it is\n"
    "in. The exit code is then 1. A file of codes in another format (.ir,\n"
    "lircd.conf, JSON, ...) is named, with the command that reads it\n"
    "(irlearner show FILE).\n",
    "  echo '+9024 -4512 +564 -564 ...' | irlearner decode\n"
    "  irlearner decode --format json capture.mode2\n"
    "  irlearner decode --explain NEC1 capture.mode2\n"
    "  irlearner decode --diff cool22.json cool23.json\n",
    RunDecode,
};
