// The .ir rows. Those files store a protocol's address and command as
// 32-bit little-endian integers, packed the way Flipper's firmware packs
// the bits it sends (least significant bit of byte 0 first), which is why
// some rows reorder or reverse bits that the IRP form keeps apart.
#include "ircode/protocols/FlipperNames.h"

#include <functional>
#include <vector>

namespace {

// Bit i moves to bit width - 1 - i, so Reverse(1, 4) is 8. Bits at or above width are dropped, and
// a second call with the same width restores a value that fits in it.
std::uint32_t Reverse(std::uint32_t value, int width)
{
    std::uint32_t result = 0;
    for (int i = 0; i < width; ++i)
        if ((value >> i) & 1) result |= 1u << (width - 1 - i);
    return result;
}

// A name missing from the list reads as 0, so a row cannot tell an absent parameter from a zero
// one.
long long Get(const CIrpValueList& values, std::string_view name) { return values.Get(name); }

// Kaseikyo: vendor 16 bits, its parity nibble, genre nibbles, 10-bit data,
// 2-bit id. The .ir format keeps a frame only when the parity nibble holds.
bool Kaseikyo(unsigned vendor, unsigned byte2, unsigned byte3, unsigned byte4, CFlipperCode& code)
{
    // The parity nibble is the XOR of the vendor's four nibbles: the bytes are folded together
    // here, then the two nibbles of the result. Vendor 0x0103 gives x = 0x02 and parity 2; 0x2002
    // gives x = 0x22 and parity 0.
    const unsigned x = (vendor ^ (vendor >> 8)) & 0xFF;
    if ((byte2 & 15) != ((x ^ (x >> 4)) & 15)) return false;
    const unsigned genre1 = byte2 >> 4, genre2 = byte3 & 15;
    // The ten data bits straddle two bytes: the high nibble of byte3 is the low part, the low six
    // bits of byte4 the high part. With byte3 0x50 and byte4 0x41 the data is 0x15 and the id 1.
    const unsigned data = (byte3 >> 4) | ((byte4 & 0x3F) << 4);
    const unsigned id = byte4 >> 6;
    // The address holds the id from bit 24, the vendor from bit 8, then the two genre nibbles. Id
    // 1, vendor 0x2002 and genres 8 and 0 give 0x1200280. The Kaseikyo row of EncodeRows takes the
    // same layout apart, so the two must change together.
    code = {"Kaseikyo", id << 24 | vendor << 8 | genre1 << 4 | genre2, data};
    return true;
}

// One protocol of ours and its conversion. A row that cannot express the values returns false
// before it writes to the code.
struct CDecodeRow {
    const char* protocol;
    bool (*toFlipper)(const CIrpValueList&, CFlipperCode&);
};

// The short name is used only when both second bytes are complements; one that is not puts all
// four bytes into the extended form. D 4, S 0xFB, F 8, G 0xF7 give NEC 4/8, while S 5 gives NECext
// with address 0x0504 and command 0xF708.
bool Nec(long long d, long long s, long long f, long long g, CFlipperCode& code)
{
    if (s == (~d & 0xFF) && g == (~f & 0xFF))
        code = {"NEC", std::uint32_t(d), std::uint32_t(f)};
    else
        code = {"NECext", std::uint32_t(d | s << 8), std::uint32_t(f | g << 8)};
    return true;
}

// Built on the first call and never changed after, so a position in it, as FlipperRowOf returns,
// stays valid while the program runs.
const std::vector<CDecodeRow>& DecodeRows()
{
    static const std::vector<CDecodeRow> rows = {
        {"NEC1", [](const CIrpValueList& v,
                    CFlipperCode& c) { return Nec(Get(v, "D"), Get(v, "S"), Get(v, "F"), ~Get(v, "F") & 0xFF, c); }},
        {"NEC2", [](const CIrpValueList& v,
                    CFlipperCode& c) { return Nec(Get(v, "D"), Get(v, "S"), Get(v, "F"), ~Get(v, "F") & 0xFF, c); }},
        {"NEC1-ext",
         [](const CIrpValueList& v, CFlipperCode& c) {
             // D holds both address bytes here, the first one low. 0x1234 becomes D 0x34 and S
             // 0x12, while 0xFB04 is a complement pair and comes out as plain NEC with address 4.
             const long long d = Get(v, "D");
             return Nec(d & 0xFF, d >> 8, Get(v, "F"), ~Get(v, "F") & 0xFF, c);
         }},
        {"NEC1-f16",
         [](const CIrpValueList& v, CFlipperCode& c) {
             // F carries its own second byte, so the check in Nec can fail on the command as well
             // as on the address.
             const long long f = Get(v, "F");
             return Nec(Get(v, "D"), Get(v, "S"), f & 0xFF, f >> 8, c);
         }},
        {"NEC42",
         [](const CIrpValueList& v, CFlipperCode& c) {
             const long long d = Get(v, "D"), s = Get(v, "S"), f = Get(v, "F");
             // The address halves are 13 bits wide, hence the mask 0x1FFF. D 1 with S 0x1FFE needs
             // only the short form; otherwise S goes above D from bit 13 and the command gets its
             // complement as high byte, 8 becoming 0xF708.
             if (s == (~d & 0x1FFF))
                 c = {"NEC42", std::uint32_t(d), std::uint32_t(f)};
             else
                 c = {"NEC42ext", std::uint32_t(d | s << 13), std::uint32_t(f | (~f & 0xFF) << 8)};
             return true;
         }},
        {"Samsung32",
         [](const CIrpValueList& v, CFlipperCode& c) {
             // The .ir entry has room for one address byte, so a frame with two different ones
             // cannot be written.
             if (Get(v, "S") != Get(v, "D")) return false;
             c = {"Samsung32", std::uint32_t(Get(v, "D")), std::uint32_t(Get(v, "F"))};
             return true;
         }},
        {"RC5",
         [](const CIrpValueList& v, CFlipperCode& c) {
             const long long f = Get(v, "F");
             // Bit 6 of F is told by the name, not the command: F 70 becomes RC5X with command 6.
             c = {f < 64 ? "RC5" : "RC5X", std::uint32_t(Get(v, "D")), std::uint32_t(f & 63)};
             return true;
         }},
        {"RC6",
         [](const CIrpValueList& v, CFlipperCode& c) {
             c = {"RC6", std::uint32_t(Get(v, "D")), std::uint32_t(Get(v, "F"))};
             return true;
         }},
        {"Sony12",
         [](const CIrpValueList& v, CFlipperCode& c) {
             c = {"SIRC", std::uint32_t(Get(v, "D")), std::uint32_t(Get(v, "F"))};
             return true;
         }},
        {"Sony15",
         [](const CIrpValueList& v, CFlipperCode& c) {
             c = {"SIRC15", std::uint32_t(Get(v, "D")), std::uint32_t(Get(v, "F"))};
             return true;
         }},
        {"Sony20",
         [](const CIrpValueList& v, CFlipperCode& c) {
             // S sits above the five bits of D: D 1 and S 2 give 0x41.
             c = {"SIRC20", std::uint32_t(Get(v, "D") | Get(v, "S") << 5), std::uint32_t(Get(v, "F"))};
             return true;
         }},
        {"Kaseikyo",
         [](const CIrpValueList& v, CFlipperCode& c) {
             const unsigned m = unsigned(Get(v, "M")), f = unsigned(Get(v, "F"));
             // Parity is worked out from M by the same fold that Kaseikyo checks, so that check
             // passes. F is split over two bytes below only to suit Kaseikyo's arguments, which
             // joins it again: 0x155 goes in as 5 and 0x15.
             const unsigned x = (m ^ (m >> 4) ^ (m >> 8) ^ (m >> 12)) & 15;
             return Kaseikyo(m, x | unsigned(Get(v, "D")) << 4, unsigned(Get(v, "S")) | (f & 15) << 4,
                             (f >> 4) | unsigned(Get(v, "E")) << 6, c);
         }},
        {"Panasonic",
         [](const CIrpValueList& v, CFlipperCode& c) {
             // This vendor's parity is 0, so D must have a zero low nibble: 0x80 is kept, 0x81
             // refused.
             return Kaseikyo(0x2002, unsigned(Get(v, "D")), unsigned(Get(v, "S")), unsigned(Get(v, "F")), c);
         }},
        {"Denon-K",
         [](const CIrpValueList& v, CFlipperCode& c) {
             // Shifting D by four leaves a zero parity nibble, which is what vendor 0x3254 folds
             // to. The top two bits of a 12-bit F end up as the id.
             const unsigned f = unsigned(Get(v, "F"));
             return Kaseikyo(0x3254, unsigned(Get(v, "D")) << 4, unsigned(Get(v, "S")) | (f & 15) << 4, f >> 4, c);
         }},
        {"JVC-48",
         [](const CIrpValueList& v, CFlipperCode& c) {
             // This vendor's parity is 2, so a D such as 0x12 is kept and 0x10 refused.
             return Kaseikyo(0x0103, unsigned(Get(v, "D")), unsigned(Get(v, "S")), unsigned(Get(v, "F")), c);
         }},
        // The .ir RCA sends its address and command least significant bit
        // first; the protocol sends them most significant bit first.
        {"RCA",
         [](const CIrpValueList& v, CFlipperCode& c) {
             c = {"RCA", Reverse(std::uint32_t(Get(v, "D")), 4), Reverse(std::uint32_t(Get(v, "F")), 8)};
             return true;
         }},
        {"Pioneer",
         [](const CIrpValueList& v, CFlipperCode& c) {
             // Only the address byte is stored, so S must be what can be worked out from it.
             if (Get(v, "S") != (~Get(v, "D") & 0xFF)) return false;
             c = {"Pioneer", std::uint32_t(Get(v, "D")), std::uint32_t(Get(v, "F"))};
             return true;
         }},
    };
    return rows;
}

// One .ir name with its inclusive limits. ValuesFromFlipper checks both before calling
// fromFlipper, which therefore splits the numbers without masking off higher bits.
struct CEncodeRow {
    const char* flipper;
    std::uint32_t nMaxAddress;
    std::uint32_t nMaxCommand;
    std::function<bool(std::uint32_t, std::uint32_t, std::string&, CIrpValues&, std::string&)> fromFlipper;
};

// Not a mirror of DecodeRows: several protocols share a .ir name, and the way back picks one. A
// NEC2 code saved as NEC returns as NEC1, and a Panasonic one as Kaseikyo.
const std::vector<CEncodeRow>& EncodeRows()
{
    using V = CIrpValues;
    static const std::vector<CEncodeRow> rows = {
        {"NEC", 0xFF, 0xFF,
         [](std::uint32_t a, std::uint32_t c, std::string& p, V& v, std::string&) {
             p = "NEC1";
             v = {{"D", a}, {"F", c}};
             return true;
         }},
        {"NECext", 0xFFFF, 0xFFFF,
         [](std::uint32_t a, std::uint32_t c, std::string& p, V& v, std::string&) {
             p = "NEC1-f16";
             // F keeps all 16 bits of the command, since NEC1-f16 takes its second byte from F.
             v = {{"D", a & 0xFF}, {"S", a >> 8}, {"F", c}};
             return true;
         }},
        {"NEC42", 0x1FFF, 0xFF,
         [](std::uint32_t a, std::uint32_t c, std::string& p, V& v, std::string&) {
             p = "NEC42";
             v = {{"D", a}, {"F", c}};
             return true;
         }},
        {"NEC42ext", 0x3FFFFFF, 0xFFFF,
         [](std::uint32_t a, std::uint32_t c, std::string& p, V& v, std::string& e) {
             // NEC42 here is given only the low command byte, so the high one must be its
             // complement: 0xF708 passes, 0x0008 is refused with protocol and values untouched.
             if ((c >> 8) != (~c & 0xFF)) {
                 e = "NEC42ext: a command whose high byte is not the complement of its low byte has no protocol here";
                 return false;
             }
             p = "NEC42";
             v = {{"D", a & 0x1FFF}, {"S", a >> 13}, {"F", c & 0xFF}};
             return true;
         }},
        {"Samsung32", 0xFF, 0xFF,
         [](std::uint32_t a, std::uint32_t c, std::string& p, V& v, std::string&) {
             p = "Samsung32";
             v = {{"D", a}, {"F", c}};
             return true;
         }},
        {"RC5", 0x1F, 0x3F,
         [](std::uint32_t a, std::uint32_t c, std::string& p, V& v, std::string&) {
             p = "RC5";
             v = {{"D", a}, {"F", c}};
             return true;
         }},
        {"RC5X", 0x1F, 0x3F,
         [](std::uint32_t a, std::uint32_t c, std::string& p, V& v, std::string&) {
             p = "RC5";
             // Puts back the bit that the RC5 row of DecodeRows moved into the name: 6 becomes 70.
             v = {{"D", a}, {"F", c + 64}};
             return true;
         }},
        {"RC6", 0xFF, 0xFF,
         [](std::uint32_t a, std::uint32_t c, std::string& p, V& v, std::string&) {
             p = "RC6";
             v = {{"D", a}, {"F", c}};
             return true;
         }},
        {"SIRC", 0x1F, 0x7F,
         [](std::uint32_t a, std::uint32_t c, std::string& p, V& v, std::string&) {
             p = "Sony12";
             v = {{"D", a}, {"F", c}};
             return true;
         }},
        {"SIRC15", 0xFF, 0x7F,
         [](std::uint32_t a, std::uint32_t c, std::string& p, V& v, std::string&) {
             p = "Sony15";
             v = {{"D", a}, {"F", c}};
             return true;
         }},
        {"SIRC20", 0x1FFF, 0x7F,
         [](std::uint32_t a, std::uint32_t c, std::string& p, V& v, std::string&) {
             p = "Sony20";
             v = {{"D", a & 0x1F}, {"S", a >> 5}, {"F", c}};
             return true;
         }},
        {"Kaseikyo", 0x3FFFFFF, 0x3FF,
         [](std::uint32_t a, std::uint32_t c, std::string& p, V& v, std::string&) {
             p = "Kaseikyo";
             // Undoes the packing in Kaseikyo: 0x1200280 gives M 0x2002, D 8, S 0 and E 1. The
             // address limit keeps E within 0..3.
             v = {{"M", (a >> 8) & 0xFFFF}, {"D", (a >> 4) & 15}, {"S", a & 15}, {"F", c}, {"E", a >> 24}};
             return true;
         }},
        {"RCA", 0xF, 0xFF,
         [](std::uint32_t a, std::uint32_t c, std::string& p, V& v, std::string&) {
             p = "RCA";
             // Reversal is its own inverse, and the row's limits match the widths 4 and 8, so no
             // bit is lost.
             v = {{"D", Reverse(a, 4)}, {"F", Reverse(c, 8)}};
             return true;
         }},
        {"Pioneer", 0xFF, 0xFF,
         [](std::uint32_t a, std::uint32_t c, std::string& p, V& v, std::string&) {
             p = "Pioneer";
             v = {{"D", a}, {"F", c}};
             return true;
         }},
    };
    return rows;
}

// Digits come lowest first, so each goes in at the front. The loop runs at least once, which makes
// zero "0x0".
std::string Hex(std::uint32_t value)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    do {
        text.insert(text.begin(), digits[value & 15]);
        value >>= 4;
    } while (value);
    return "0x" + text;
}

} // namespace

// The match is exact, case included. The result is meant for FlipperFromRow, which then needs no
// search by name.
int FlipperRowOf(const std::string& protocol)
{
    for (size_t i = 0; i < DecodeRows().size(); ++i)
        if (protocol == DecodeRows()[i].protocol) return static_cast<int>(i);
    return -1;
}

long long CIrpValueList::Get(std::string_view name) const
{
    // Names are a letter or two: compared in place, not through a library call.
    for (size_t i = 0; i < n; ++i) {
        const std::string_view key = items[i].name;
        // Equal lengths keep the loop below inside both names and stop a name from matching a
        // longer one that begins with it. With duplicates the first item wins.
        if (key.size() != name.size()) continue;
        size_t c = 0;
        while (c < key.size() && key[c] == name[c]) ++c;
        if (c == key.size()) return items[i].value;
    }
    return 0;
}

bool FlipperFromRow(int row, const CIrpValueList& values, CFlipperCode& code)
{
    // The sign is tested before the cast, so the -1 of FlipperRowOf gives false and leaves the
    // code as it was.
    return row >= 0 && size_t(row) < DecodeRows().size() && DecodeRows()[size_t(row)].toFlipper(values, code);
}

// True says only that the name is known; ValuesFromFlipper may still refuse the address or
// command.
bool IsFlipperProtocol(const std::string& name)
{
    for (const CEncodeRow& row : EncodeRows())
        if (name == row.flipper) return true;
    return false;
}

// The first row with the name decides. Protocol and values are written only by that row, after
// both range checks, and error only on failure.
bool ValuesFromFlipper(const CFlipperCode& code, std::string& protocol, CIrpValues& values, std::string& error)
{
    for (const CEncodeRow& row : EncodeRows()) {
        if (code.strProtocol != row.flipper) continue;
        if (code.nAddress > row.nMaxAddress) {
            error = std::string(code.strProtocol) + ": address " + Hex(code.nAddress) + " is out of range 0.." +
                    Hex(row.nMaxAddress);
            return false;
        }
        if (code.nCommand > row.nMaxCommand) {
            error = std::string(code.strProtocol) + ": command " + Hex(code.nCommand) + " is out of range 0.." +
                    Hex(row.nMaxCommand);
            return false;
        }
        return row.fromFlipper(code.nAddress, code.nCommand, protocol, values, error);
    }
    error = "no .ir protocol named " + std::string(code.strProtocol);
    return false;
}
