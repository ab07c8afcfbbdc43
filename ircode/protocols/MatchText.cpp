// A decode as text and as JSON. Where the .ir format has no name for the
// protocol, address and command are our D and F (S joins D as its high
// byte, as an extended address).
#include "ircode/protocols/MatchText.h"

#include <algorithm>
#include <charconv>

#include "ircode/formats/Json.h"

namespace {

// "0x" and at least the given number of upper-case hex digits.
void AppendHex(std::string& text, std::uint32_t value, int digits)
{
    // Eight characters hold the longest 32-bit value, FFFFFFFF. Digits go in lowest first and are
    // copied out backwards.
    char buffer[8];
    int n = 0;
    // The loop runs at least once, so zero still yields a digit.
    do {
        buffer[n++] = "0123456789ABCDEF"[value & 0xF];
        value >>= 4;
    } while (value != 0);
    text += "0x";
    // The max keeps a value longer than the requested width from giving a negative count, which
    // size_t would turn into a huge one. With two digits, 0xA becomes 0x0A and 0x1234 stays whole.
    text.append(size_t(std::max(0, digits - n)), '0');
    while (n > 0) text += buffer[--n];
}

void AppendFlipper(std::string& text, const CProtocolMatch& match)
{
    text += match.strFlipperProtocol;
    text += " address ";
    AppendHex(text, match.nFlipperAddress, 2);
    text += " command ";
    AppendHex(text, match.nFlipperCommand, 2);
}

// An absent parameter reads as 0, so a protocol without S adds nothing to the address in
// DecodedJson.
long long Parameter(const CProtocolMatch& match, const char* name)
{
    const auto it = match.parameters.find(name);
    return it == match.parameters.end() ? 0 : it->second;
}

} // namespace

std::string FlipperText(const CProtocolMatch& match)
{
    std::string text;
    if (!match.strFlipperProtocol.empty()) AppendFlipper(text, match);
    return text;
}

void AppendMatchText(std::string& text, const CProtocolMatch& match)
{
    text += match.strProtocol;
    for (const auto& [name, value] : match.parameters) {
        text += ' ';
        text += name;
        text += '=';
        char digits[24];
        // to_chars writes no terminating zero; the end pointer it returns bounds the append. A
        // 64-bit value takes at most 20 characters with its sign.
        text.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
    }
    if (match.strFlipperProtocol.empty()) return;
    text += " (.ir ";
    AppendFlipper(text, match);
    text += ')';
}

std::string MatchText(const CProtocolMatch& match)
{
    std::string text;
    AppendMatchText(text, match);
    return text;
}

std::string DecodedJson(const std::vector<CProtocolMatch>& matches)
{
    std::string text = "[";
    for (size_t i = 0; i < matches.size(); ++i) {
        const CProtocolMatch& m = matches[i];
        const bool flipper = !m.strFlipperProtocol.empty();
        // The shift binds tighter than the OR: D=4 and S=251 give 4 | 64256 = 64260.
        const long long address = flipper ? m.nFlipperAddress : Parameter(m, "D") | Parameter(m, "S") << 8;
        const long long command = flipper ? m.nFlipperCommand : Parameter(m, "F");
        std::string parameters = "{";
        // The text starts as a lone brace, so a size above 1 means a parameter is already there
        // and a comma is due.
        for (const auto& [name, value] : m.parameters)
            parameters += (parameters.size() > 1 ? ", " : "") + JsonString(name) + ": " + std::to_string(value);
        // "protocol" takes the .ir name when there is one, while "name" is always strProtocol, so
        // readers can tell the two apart. The first closing brace ends the parameters, the last
        // one the match.
        text += std::string(i ? ", " : "") +
                "{\"protocol\": " + JsonString(flipper ? m.strFlipperProtocol : m.strProtocol) +
                ", \"address\": " + std::to_string(address) + ", \"command\": " + std::to_string(command) +
                ", \"name\": " + JsonString(m.strProtocol) + ", \"parameters\": " + parameters + "}" +
                ", \"repeat_decoded\": " + (m.bRepeatDecoded ? "true" : "false") +
                ", \"toggle\": " + (m.bHasToggle ? "true" : "false") + "}";
    }
    return text + "]";
}
