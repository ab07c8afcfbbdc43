// Broadlink IR codes, in base64 (as Home Assistant stores them; a "b64:"
// prefix is accepted) and in hex: byte 0 0x26 (IR), byte 1 the repeat
// count, bytes 2-3 the little-endian length, then one byte per duration in
// ticks of 8192/269 us, 256 ticks or more written as 00 hi lo; the device's
// own codes end with 00 0D 05 and zero padding. Keeps the durations (to one
// tick) and the repeat count; holds no carrier (38 kHz is assumed on
// reading), no duty cycle and no repeat split. Several codes each follow a
// "# NAME" line.
#include <cmath>

#include "ircode/TextScan.h"
#include "ircode/formats/FormatRows.h"
#include "ircode/formats/KeySignal.h"
#include "ircode/formats/NamedBlocks.h"

namespace ircode {

namespace {

constexpr unsigned char kIrByte = 0x26;
constexpr double kTickUs = 8192.0 / 269.0; // 30.4535 us
constexpr int kAssumedCarrierHz = 38000;
constexpr long kMaxTicks = 0xFFFF;
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char ch)
{
    if (ch >= 'A' && ch <= 'Z') return ch - 'A';
    if (ch >= 'a' && ch <= 'z') return ch - 'a' + 26;
    if (ch >= '0' && ch <= '9') return ch - '0' + 52;
    if (ch == '+' || ch == '-') return 62;
    if (ch == '/' || ch == '_') return 63;
    return -1;
}

bool FromBase64(std::string_view text, std::string& bytes, std::string& error)
{
    bytes.clear();
    unsigned buffer = 0;
    int bits = 0;
    size_t i = 0;
    for (; i < text.size() && text[i] != '='; ++i) {
        const int value = Base64Value(text[i]);
        if (value < 0) {
            error = "character " + std::to_string(i + 1) + " " + Quoted(text.substr(i, 1)) + " is not base64";
            return false;
        }
        buffer = (buffer << 6) | static_cast<unsigned>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    for (; i < text.size(); ++i)
        if (text[i] != '=') {
            error = "character " + std::to_string(i + 1) + " follows the padding";
            return false;
        }
    return true;
}

std::string ToBase64(const std::string& bytes)
{
    std::string text;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        for (int shift : {18, 12, 6, 0}) text += kBase64[(v >> shift) & 63];
    }
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        text += kBase64[(v >> 18) & 63];
        text += kBase64[(v >> 12) & 63];
        text += i + 1 < bytes.size() ? kBase64[(v >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

bool FromHex(std::string_view text, std::string& bytes, std::string& error)
{
    bytes.clear();
    if (text.size() % 2 != 0) {
        error = "an odd number of hex digits";
        return false;
    }
    for (size_t i = 0; i < text.size(); i += 2) {
        unsigned long long value = 0;
        if (!ReadHex(text.substr(i, 2), 0xFF, value)) {
            error = "characters " + std::to_string(i + 1) + "-" + std::to_string(i + 2) + " " +
                    Quoted(text.substr(i, 2)) + " are not a hex byte";
            return false;
        }
        bytes += static_cast<char>(value);
    }
    return true;
}

std::string ToHex(const std::string& bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (unsigned char byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

// The packet's bytes -> the key's signal. Bytes after the counted length
// (0D 05 appended, zero padding) are not durations.
bool FromPacket(const std::string& bytes, CRemoteKey& key, std::string& error)
{
    const auto at = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() < 4 || at(0) != kIrByte) {
        error = bytes.empty() ? "the code is empty" : "byte 1 must be 26 (an IR code)";
        return false;
    }
    const size_t length = at(2) | at(3) << 8;
    if (length + 4 > bytes.size()) {
        error =
            "bytes 3-4 count " + std::to_string(length) + " bytes, but " + std::to_string(bytes.size() - 4) + " follow";
        return false;
    }
    std::vector<int>& durations = key.named.signal.introUs;
    durations.clear();
    for (size_t i = 4; i < 4 + length;) {
        long ticks = at(i);
        size_t used = 1;
        if (ticks == 0) {
            if (i + 3 > 4 + length) {
                // Trailing zeros are padding inside the count.
                bool padding = true;
                for (size_t k = i; k < 4 + length; ++k) padding = padding && at(k) == 0;
                if (padding) break;
                error = "byte " + std::to_string(i + 1) + ": a long duration (00 hi lo) is cut off";
                return false;
            }
            ticks = at(i + 1) << 8 | at(i + 2);
            used = 3;
            if (ticks == 0) {
                bool padding = true;
                for (size_t k = i; k < 4 + length; ++k) padding = padding && at(k) == 0;
                if (padding) break;
                error = "byte " + std::to_string(i + 1) + ": a duration of 0 ticks";
                return false;
            }
        }
        if (durations.size() == kMaxDurations) {
            error = "more than " + std::to_string(kMaxDurations) + " durations";
            return false;
        }
        durations.push_back(static_cast<int>(std::lround(ticks * kTickUs)));
        i += used;
    }
    if (durations.empty()) {
        error = "the code holds no durations";
        return false;
    }
    key.named.signal.nCarrierHz = kAssumedCarrierHz;
    if (at(1) != 0) key.extraFields.emplace_back("repeat_count", std::to_string(at(1)));
    return true;
}

bool ToPacket(const CRemoteKey& key, const CWriteOptions& options, std::string& bytes, CFormatNotes& notes,
              std::string& error)
{
    CIrSignal signal;
    if (!SignalWithGap(key, ProtocolsOf(options), signal, notes, error)) {
        error = key.Name() + ": " + error;
        return false;
    }
    if (signal.HasRepeat()) notes.Add(key.Name(), "the repeat split is not kept (intro and one repeat written)");
    if (signal.nCarrierHz != kAssumedCarrierHz) notes.Add(key.Name(), "the carrier is not kept (38 kHz is assumed)");
    if (signal.dDutyCycle > 0) notes.Add(key.Name(), "the duty cycle is not kept");
    std::string data;
    for (int us : HeldDurations(signal, 1)) {
        const long ticks = std::max(1L, std::lround(us / kTickUs));
        if (ticks > kMaxTicks) {
            error = key.Name() + ": a duration of " + std::to_string(us) + " us is longer than a code can state";
            return false;
        }
        if (ticks < 256) {
            data += static_cast<char>(ticks);
        } else {
            data += '\0';
            data += static_cast<char>(ticks >> 8);
            data += static_cast<char>(ticks & 0xFF);
        }
    }
    if (data.size() > 0xFFFF) {
        error = key.Name() + ": the code is longer than 65535 bytes";
        return false;
    }
    long long repeats = 0;
    for (const auto& [field, value] : key.extraFields)
        if (field == "repeat_count") ReadWhole(value, 0, 255, repeats);
    bytes = std::string(1, static_cast<char>(kIrByte)) + static_cast<char>(repeats) +
            static_cast<char>(data.size() & 0xFF) + static_cast<char>(data.size() >> 8) + data;
    return true;
}

std::string_view CodeOf(std::string_view line) { return StartsWith(line, "b64:") ? line.substr(4) : line; }

bool ReadLines(std::string_view text, bool hex, CRemote& remote, std::string& error)
{
    return ReadNamedLines(
        text,
        [hex](std::string_view line, CRemoteKey& key, std::string& why) {
            std::string bytes;
            const std::string_view code = CodeOf(line);
            return (hex ? FromHex(code, bytes, why) : FromBase64(code, bytes, why)) && FromPacket(bytes, key, why);
        },
        remote, error);
}

bool WriteLines(const CRemote& remote, const CWriteOptions& options, bool hex, std::string& text, CFormatNotes& notes,
                std::string& error)
{
    for (const CRemoteKey& key : remote.keys) {
        std::string bytes;
        if (!ToPacket(key, options, bytes, notes, error)) return false;
        if (!NameFits(key.Name(), error)) return false;
        if (NeedsNameLine(remote)) text += "# " + key.Name() + "\n";
        text += (hex ? ToHex(bytes) : ToBase64(bytes)) + "\n";
    }
    return true;
}

// The first code of the text, as a hex or base64 word.
std::string_view FirstCode(std::string_view text)
{
    CLineCursor cursor(text);
    while (cursor.Next()) {
        const std::string_view line = cursor.Trimmed();
        if (line.empty() || line[0] == '#') continue;
        return CodeOf(line);
    }
    return {};
}

int SniffBase64(std::string_view text, std::string& why)
{
    const std::string_view code = FirstCode(text);
    std::string bytes, ignored;
    if (code.size() < 8 || !FromBase64(code.substr(0, 8), bytes, ignored) || bytes.empty() ||
        static_cast<unsigned char>(bytes[0]) != kIrByte)
        return 0;
    why = "base64 that starts with the IR byte 26";
    return 2;
}

int SniffHex(std::string_view text, std::string& why)
{
    const std::string_view code = FirstCode(text);
    if (code.size() < 8 || !StartsWith(code, "26") ||
        code.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
        return 0;
    why = "hex digits that start with the IR byte 26";
    return 2;
}

bool ReadBase64(std::string_view text, CRemote& remote, std::string& error)
{
    return ReadLines(text, false, remote, error);
}
bool ReadHexCodes(std::string_view text, CRemote& remote, std::string& error)
{
    return ReadLines(text, true, remote, error);
}
bool WriteBase64(const CRemote& remote, const CWriteOptions& options, std::string& text, CFormatNotes& notes,
                 std::string& error)
{
    return WriteLines(remote, options, false, text, notes, error);
}
bool WriteHexCodes(const CRemote& remote, const CWriteOptions& options, std::string& text, CFormatNotes& notes,
                   std::string& error)
{
    return WriteLines(remote, options, true, text, notes, error);
}

} // namespace

const CFormatRow kBroadlinkRow = {
    "broadlink",
    ".b64 .broadlink",
    "Broadlink IR code, base64 (Home Assistant's form)",
    "the carrier, the duty cycle and the repeat split; durations to one tick (30.45 us)",
    SniffBase64,
    ReadBase64,
    WriteBase64,
};

const CFormatRow kBroadlinkHexRow = {
    "broadlink-hex",
    ".broadlink-hex",
    "Broadlink IR code, hex",
    "the carrier, the duty cycle and the repeat split; durations to one tick (30.45 us)",
    SniffHex,
    ReadHexCodes,
    WriteHexCodes,
};

} // namespace ircode
