// The formats that are a list of durations in microseconds, each code after
// a "# NAME" (or "// NAME") line where a file holds several:
//  - irremote: Arduino-IRremote's `uint16_t rawData[N] = {...};` (marks and
//    spaces from a mark, no trailing gap) and `sendRaw(rawData, N, kHz)`;
//  - esphome: `transmit_raw` with `carrier_frequency` (always written: its
//    default is 0 Hz, unmodulated) and `code: [mark, -space, ...]`;
//  - tasmota: `IRsend FREQ,d1,d2,...`, and the compact `+mark-space` form
//    with letters for repeated values on reading;
//  - mode2: LIRC's `pulse N` / `space N` lines.
// They keep the durations and (but mode2) the carrier; none holds the duty
// cycle, the repeat split (the intro and one repeat frame are written), the
// learner's code or the learn time. irremote drops the final gap; mode2
// holds no carrier unless a receiver measured one (38 kHz is assumed on
// reading where no carrier line came), and is read by the signal-stream
// reader that decode uses.
#include <cctype>
#include <cmath>

#include "ircode/TextScan.h"
#include "ircode/formats/FormatRows.h"
#include "ircode/formats/KeySignal.h"
#include "ircode/formats/NamedBlocks.h"
#include "ircode/formats/SignalStream.h"

namespace ircode {

namespace {

constexpr int kAssumedCarrierHz = 38000;

// Position alone tells marks from spaces: even indexes are marks, odd ones spaces. With ", " and
// signedSpaces, {9000, 4500, 560} becomes "9000, -4500, 560".
std::string Numbers(const std::vector<int>& durations, const char* separator, bool signedSpaces)
{
    std::string text;
    for (size_t i = 0; i < durations.size(); ++i) {
        if (i) text += separator;
        if (signedSpaces && i % 2 == 1) text += '-';
        text += std::to_string(durations[i]);
    }
    return text;
}

// Reads "a, b, c" (blanks and line ends allowed, a trailing comma too);
// signs are taken as given, and the caller checks them.
bool ReadNumberList(std::string_view text, std::vector<long long>& values, std::string& error)
{
    values.clear();
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
        if (at >= text.size()) break;
        size_t end = at;
        while (end < text.size() && text[end] != ',') ++end;
        const std::string_view word = TrimBlanks(text.substr(at, end - at));
        long long value = 0;
        // An empty word is skipped rather than refused, which lets a trailing comma through and
        // also makes "5,,6" two values.
        if (!word.empty()) {
            // The range is symmetric so that ESPHome's negative spaces pass; it also bounds what
            // Magnitudes later narrows to int.
            if (!ReadWhole(word, -kMaxDurationUs, kMaxDurationUs, value)) {
                error = "value " + std::to_string(values.size() + 1) + " " + Quoted(word) + " is not a number";
                return false;
            }
            if (values.size() >= kMaxDurations + 4) {
                error = "more than " + std::to_string(kMaxDurations) + " values";
                return false;
            }
            values.push_back(value);
        }
        // Steps over the comma; for the last word this lands one past the end of the text, which
        // ends the loop before anything is read there.
        at = end + 1;
    }
    return true;
}

// Drops the signs, so callers check them first: afterwards only the position tells a mark from a
// space.
std::vector<int> Magnitudes(const std::vector<long long>& values)
{
    std::vector<int> durations;
    durations.reserve(values.size());
    for (long long value : values) durations.push_back(static_cast<int>(value < 0 ? -value : value));
    return durations;
}

// Each format reads one block (one code) and writes one.
using CWriteKey = bool (*)(const CRemoteKey& key, const CWriteOptions& options, std::string& text, CFormatNotes& notes,
                           std::string& error);

// Shared loop of the four writers: a name line where needed, then the block from the format's own
// function. It stops at the first key that fails, and text then still holds the keys written
// before it, so callers must go by the return value.
bool WriteKeys(const CRemote& remote, const CWriteOptions& options, const char* mark, CWriteKey write,
               std::string& text, CFormatNotes& notes, std::string& error)
{
    for (const CRemoteKey& key : remote.keys) {
        if (!NameFits(key.Name(), error)) return false;
        if (NeedsNameLine(remote)) text += std::string(mark) + " " + key.Name() + "\n";
        if (!write(key, options, text, notes, error)) return false;
    }
    return true;
}

// The first line that is not blank and not a name line. The name lines of
// every plain list are skipped, not just the format's own: a key named
// "x rawData[5] = {...}" in an ESPHome file must not make it read as an array.
std::string_view FirstLine(std::string_view text)
{
    CLineCursor cursor(text);
    while (cursor.Next()) {
        const std::string_view line = cursor.Trimmed();
        // The blank after the mark is part of the test, so "#power" counts as content. If nothing
        // is left, the empty view makes the sniffers report no match.
        if (!line.empty() && !StartsWith(line, "# ") && !StartsWith(line, "// ")) return line;
    }
    return {};
}

// irremote.

bool ReadIrremoteBlock(const CTextBlock& block, CRemoteKey& key, std::string& error)
{
    const std::string_view body = block.strBody;
    const size_t open = body.find('{'), close = body.find('}');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
        error = "no { ... } list of durations";
        return false;
    }
    std::vector<long long> values;
    if (!ReadNumberList(body.substr(open + 1, close - open - 1), values, error)) return false;
    for (long long value : values)
        if (value <= 0) return error = "a duration must be positive", false;
    int hz = kAssumedCarrierHz;
    if (const size_t send = body.find("sendRaw", close); send != std::string_view::npos) {
        const size_t from = body.find('(', send), to = body.find(')', send);
        const std::string_view args =
            from < to && to != std::string_view::npos ? body.substr(from + 1, to - from - 1) : std::string_view();
        const size_t comma = args.rfind(',');
        long long khz = 0;
        if (comma == std::string_view::npos || args.find(',') == comma ||
            !ReadWhole(TrimBlanks(args.substr(comma + 1)), 0, 1000, khz))
            return error = "sendRaw(...) must end with the carrier in kHz", false;
        hz = static_cast<int>(khz * 1000);
    }
    return SignalFromList(Magnitudes(values), hz, key.named.signal, error);
}

bool WriteIrremoteKey(const CRemoteKey& key, const CWriteOptions& options, std::string& text, CFormatNotes& notes,
                      std::string& error)
{
    // The name is a // comment: a final backslash would splice the next line,
    // this key's array, into the comment, and a compiler would never see it.
    if (key.Name().back() == '\\') {
        error = "the key name " + Quoted(key.Name()) +
                " cannot be written: a // comment ending in \\ hides the line after it";
        return false;
    }
    CIrSignal signal;
    std::vector<int> durations;
    if (!ListDurations(key, ProtocolsOf(options), true, signal, durations, notes, error)) return false;
    for (int us : durations)
        if (us > 0xFFFF) {
            error = key.Name() + ": " + std::to_string(us) + " us does not fit the uint16_t array";
            return false;
        }
    const std::string n = std::to_string(durations.size());
    // sendRaw sends an array of any length; IRremote's receiver holds 100
    // entries unless built with a larger RAW_BUFFER_LENGTH, so a long frame
    // (an air conditioner's) written here cannot be captured back as it is.
    constexpr size_t kIrremoteReceiveEntries = 100;
    if (durations.size() >= kIrremoteReceiveEntries)
        notes.Add(key.Name(), "its " + n + " durations are sent whole, but IRremote receives at most " +
                                  std::to_string(kIrremoteReceiveEntries - 1) +
                                  " unless built with a larger RAW_BUFFER_LENGTH (750 holds air-conditioner frames)");
    text += "uint16_t rawData[" + n + "] = {" + Numbers(durations, ", ", false) + "};\n";
    text += "IrSender.sendRaw(rawData, " + n + ", " + std::to_string((signal.nCarrierHz + 500) / 1000) + ");\n";
    if (signal.nCarrierHz % 1000 != 0)
        notes.Add(key.Name(), "the carrier is kept to whole kHz (" + std::to_string(signal.nCarrierHz) + " Hz)");
    return true;
}

// esphome.

bool ReadEsphomeBlock(const CTextBlock& block, CRemoteKey& key, std::string& error)
{
    const std::string_view body = block.strBody;
    const size_t code = body.find("code:");
    const size_t open = body.find('[', code), close = body.find(']', code);
    if (code == std::string_view::npos || open == std::string_view::npos || close == std::string_view::npos ||
        close < open)
        return error = "no 'code: [...]' list", false;
    std::vector<long long> values;
    if (!ReadNumberList(body.substr(open + 1, close - open - 1), values, error)) return false;
    for (size_t i = 0; i < values.size(); ++i)
        if ((i % 2 == 0) != (values[i] > 0))
            return error = "value " + std::to_string(i + 1) + ": marks are positive, spaces negative, alternating",
                   false;
    int hz = 0; // ESPHome's default: unmodulated
    if (const size_t at = body.find("carrier_frequency:"); at != std::string_view::npos) {
        std::string_view value = TrimBlanks(body.substr(at + 18, body.find('\n', at) - at - 18));
        double scale = 1;
        if (value.size() > 3 && SameText(value.substr(value.size() - 3), "kHz"))
            scale = 1000, value.remove_suffix(3);
        else if (value.size() > 2 && SameText(value.substr(value.size() - 2), "Hz"))
            value.remove_suffix(2);
        double number = 0;
        if (!ReadDecimal(TrimBlanks(value), 0, kMaxCarrierHz, number) || number * scale > kMaxCarrierHz)
            return error = "carrier_frequency " + Quoted(value) + " is not a frequency", false;
        hz = static_cast<int>(std::lround(number * scale));
    }
    return SignalFromList(Magnitudes(values), hz, key.named.signal, error);
}

bool WriteEsphomeKey(const CRemoteKey& key, const CWriteOptions& options, std::string& text, CFormatNotes& notes,
                     std::string& error)
{
    CIrSignal signal;
    std::vector<int> durations;
    if (!ListDurations(key, ProtocolsOf(options), false, signal, durations, notes, error)) return false;
    // The carrier goes out in whole Hz, so nothing is rounded, unlike in irremote. The alternating
    // signs are what ReadEsphomeBlock insists on.
    text += "- remote_transmitter.transmit_raw:\n    carrier_frequency: " + std::to_string(signal.nCarrierHz) +
            "Hz\n    code: [" + Numbers(durations, ", ", true) + "]\n";
    return true;
}

// tasmota.

// "+8570-4240+550-1580C-510...": each new value gets the next letter; a
// letter repeats it, upper case as a mark, lower case as a space.
bool ReadCompact(std::string_view text, std::vector<int>& durations, std::string& error)
{
    // Values in order of appearance, so the index is the letter: in the example above A is 8570, B
    // 4240, C 550 and D 1580. The C then adds a mark of 550, and 510 becomes E.
    std::vector<int> seen;
    size_t at = 0;
    while (at < text.size()) {
        const char ch = text[at];
        bool mark;
        int value;
        if (ch == '+' || ch == '-') {
            size_t end = at + 1;
            while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
            long long number = 0;
            if (!ReadWhole(text.substr(at + 1, end - at - 1), 1, kMaxDurationUs, number))
                return error = "compact value " + std::to_string(durations.size() + 1) + " is not a duration", false;
            mark = ch == '+';
            value = static_cast<int>(number);
            // Stored even if the same number was seen before: after "+500-500" both A and B mean
            // 500, and the next number written out is C. A letter itself adds no entry.
            seen.push_back(value);
            at = end;
        } else if (std::isalpha(static_cast<unsigned char>(ch))) {
            // Either case gives the same index. A result below 'A' would wrap to a huge size_t and
            // fail the range test too.
            const size_t index = static_cast<size_t>(std::toupper(static_cast<unsigned char>(ch)) - 'A');
            if (index >= seen.size())
                return error = std::string("compact letter '") + ch + "' names no earlier value", false;
            mark = std::isupper(static_cast<unsigned char>(ch));
            value = seen[index];
            ++at;
        } else if (ch == ',' || std::isspace(static_cast<unsigned char>(ch))) {
            ++at;
            continue;
        } else {
            return error = "compact form: unexpected " + Quoted(text.substr(at, 1)), false;
        }
        // After an even count a mark is due, after an odd one a space. A code must therefore begin
        // with a mark, and "+500+500" is refused at value 2, not merged as mode2 lines are.
        if ((durations.size() % 2 == 0) != mark)
            return error =
                       "compact value " + std::to_string(durations.size() + 1) + ": marks and spaces must alternate",
                   false;
        if (durations.size() >= kMaxDurations)
            return error = "more than " + std::to_string(kMaxDurations) + " durations", false;
        durations.push_back(value);
    }
    return true;
}

bool ReadTasmotaBlock(const CTextBlock& block, CRemoteKey& key, std::string& error)
{
    std::string_view line = TrimBlanks(block.strBody);
    if (line.size() < 6 || !SameText(line.substr(0, 6), "IRsend"))
        return error = "expected 'IRsend FREQ,DURATIONS'", false;
    line.remove_prefix(6);
    while (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) line.remove_prefix(1); // IRsend<x>
    line = TrimBlanks(line);
    const size_t comma = line.find(',');
    long long freq = 0;
    if (comma == std::string_view::npos || !ReadWhole(TrimBlanks(line.substr(0, comma)), 0, kMaxCarrierHz, freq))
        return error = "IRsend: the first value must be the frequency", false;
    const int hz = freq == 0 ? kAssumedCarrierHz : freq < 1000 ? static_cast<int>(freq * 1000) : static_cast<int>(freq);
    const std::string_view rest = TrimBlanks(line.substr(comma + 1));
    std::vector<int> durations;
    if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
        if (!ReadCompact(rest, durations, error)) return false;
    } else {
        std::vector<long long> values;
        if (!ReadNumberList(rest, values, error)) return false;
        for (long long value : values)
            if (value <= 0) return error = "a duration must be positive", false;
        durations = Magnitudes(values);
    }
    return SignalFromList(std::move(durations), hz, key.named.signal, error);
}

bool WriteTasmotaKey(const CRemoteKey& key, const CWriteOptions& options, std::string& text, CFormatNotes& notes,
                     std::string& error)
{
    CIrSignal signal;
    std::vector<int> durations;
    if (!ListDurations(key, ProtocolsOf(options), false, signal, durations, notes, error)) return false;
    // The 0 is still written, and ReadTasmotaBlock turns it into 38000, so the code would come
    // back modulated.
    if (signal.nCarrierHz == 0) notes.Add(key.Name(), "unmodulated: IRsend takes 0 as 38 kHz");
    text += "IRsend " + std::to_string(signal.nCarrierHz) + "," + Numbers(durations, ",", false) + "\n";
    return true;
}

// mode2.

// Through the one signal reader, a key a block: a key is what its file says
// it is, long pauses and all, so only its name line ends it, and a faulty
// line refuses the file rather than leave a key that is not what was meant.
bool ReadMode2Block(const CTextBlock& block, CRemoteKey& key, std::string& error)
{
    struct CKeySink final : ISignalSink {
        std::vector<int> durations;
        int nCarrierHz = kAssumedCarrierHz; // mode2 holds no carrier unless one was measured
        std::string strFault;
        void Signal(int, const CIrSignal& signal, bool carrierGiven) override
        {
            durations = signal.introUs;
            if (carrierGiven) nCarrierHz = signal.nCarrierHz;
        }
        void Fault(int line, const std::string& why) override
        {
            if (strFault.empty()) strFault = "line " + std::to_string(line) + ": " + why;
        }
    } sink;
    CSignalStream reader(ESignalView::Key, sink);
    reader.SetNextLine(block.nFirstLine);
    CLineCursor cursor(block.strBody);
    while (sink.strFault.empty() && cursor.Next()) reader.Line(cursor.Line());
    if (sink.strFault.empty()) reader.End();
    if (!sink.strFault.empty()) return error = sink.strFault, false;
    return SignalFromList(std::move(sink.durations), sink.nCarrierHz, key.named.signal, error);
}

bool WriteMode2Key(const CRemoteKey& key, const CWriteOptions& options, std::string& text, CFormatNotes& notes,
                   std::string& error)
{
    CIrSignal signal;
    std::vector<int> durations;
    if (!ListDurations(key, ProtocolsOf(options), false, signal, durations, notes, error)) return false;
    // The lines written below hold no carrier and reading them assumes 38 kHz, so only a different
    // carrier is lost and needs the note.
    if (signal.nCarrierHz != kAssumedCarrierHz) notes.Add(key.Name(), "the carrier is not kept");
    for (size_t i = 0; i < durations.size(); ++i)
        text += (i % 2 ? "space " : "pulse ") + std::to_string(durations[i]) + "\n";
    return true;
}

// The four plain lists share one shape: a code a block after a name line
// ("# power", "// power"), each read and written key by key by the
// format's own pair. A row of data names the pair and the mark; the entry
// points of the format table are made from it.
using CReadBlockFn = bool (*)(const CTextBlock& block, CRemoteKey& key, std::string& error);

struct CPlainList {
    const char* pszMark; // of the name line, without its blank
    CReadBlockFn pfnReadBlock;
    CWriteKey pfnWriteKey;
};

constexpr CPlainList kIrremoteList = {"//", ReadIrremoteBlock, WriteIrremoteKey};
constexpr CPlainList kEsphomeList = {"#", ReadEsphomeBlock, WriteEsphomeKey};
constexpr CPlainList kTasmotaList = {"#", ReadTasmotaBlock, WriteTasmotaKey};
constexpr CPlainList kMode2List = {"#", ReadMode2Block, WriteMode2Key};

template <const CPlainList& List>
bool ReadList(std::string_view text, CRemote& remote, std::string& error)
{
    return ReadNamedBlocks(text, std::string(List.pszMark) + " ", List.pfnReadBlock, remote, error);
}

template <const CPlainList& List>
bool WriteList(const CRemote& remote, const CWriteOptions& options, std::string& text, CFormatNotes& notes,
               std::string& error)
{
    return WriteKeys(remote, options, List.pszMark, List.pfnWriteKey, text, notes, error);
}

// What each format's first line shows.

int SniffIrremote(std::string_view text, std::string& why)
{
    const std::string_view line = FirstLine(text);
    if (line.find("rawData") == std::string_view::npos && line.find("uint16_t") == std::string_view::npos) return 0;
    why = "a uint16_t rawData array";
    return 2;
}

int SniffEsphome(std::string_view text, std::string& why)
{
    const std::string_view line = FirstLine(text);
    if (line.find("transmit_raw") == std::string_view::npos && !StartsWith(line, "code:")) return 0;
    why = "a transmit_raw action";
    return 2;
}

int SniffTasmota(std::string_view text, std::string& why)
{
    const std::string_view line = FirstLine(text);
    if (line.size() < 7 || !SameText(line.substr(0, 6), "IRsend")) return 0;
    why = "an IRsend command";
    return 2;
}

int SniffMode2(std::string_view text, std::string& why)
{
    // mode2's banner lines come first where its output was saved whole, and
    // a carrier line where the receiver measured one.
    CLineCursor cursor(text);
    while (cursor.Next()) {
        const std::string_view line = cursor.Trimmed();
        if (line.empty() || StartsWith(line, "# ") || CSignalStream::IsBanner(line) || StartsWith(line, "carrier "))
            continue;
        if (!StartsWith(line, "pulse ") && !StartsWith(line, "space ")) return 0;
        why = "'pulse N' / 'space N' lines";
        return 2;
    }
    return 0;
}

} // namespace

const CFormatRow kIrremoteRow = {
    "irremote",
    ".h .ino",
    "Arduino-IRremote raw array and sendRaw line",
    "the duty cycle, the repeat split and the final gap; the carrier to whole kHz; durations over 65535 us",
    SniffIrremote,
    ReadList<kIrremoteList>,
    WriteList<kIrremoteList>,
};
const CFormatRow kEsphomeRow = {
    "esphome",    ".yaml .yml",           "ESPHome transmit_raw action", "the duty cycle and the repeat split",
    SniffEsphome, ReadList<kEsphomeList>, WriteList<kEsphomeList>,
};
const CFormatRow kTasmotaRow = {
    "tasmota",
    ".tasmota",
    "Tasmota IRsend raw command",
    "the duty cycle and the repeat split; an unmodulated code (0 means 38 kHz)",
    SniffTasmota,
    ReadList<kTasmotaList>,
    WriteList<kTasmotaList>,
};
const CFormatRow kMode2Row = {
    "mode2",
    ".mode2",
    "LIRC mode2 text (pulse N / space N)",
    "the carrier (38 kHz is assumed on reading where no carrier line came), the duty cycle and the repeat split",
    SniffMode2,
    ReadList<kMode2List>,
    WriteList<kMode2List>,
};

} // namespace ircode
