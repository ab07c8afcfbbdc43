// A decode as text and as JSON. Where the .ir format has no name for the
// protocol, address and command are our D and F (S joins D as its high
// byte, as an extended address).
#include "ircode/protocols/MatchText.h"

#include <cstdio>

#include "ircode/formats/Json.h"

namespace {

std::string Hex(std::uint32_t value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

long long Parameter(const CProtocolMatch& match, const char* name)
{
    const auto it = match.parameters.find(name);
    return it == match.parameters.end() ? 0 : it->second;
}

} // namespace

std::string FlipperText(const CProtocolMatch& match)
{
    if (match.strFlipperProtocol.empty()) return {};
    return match.strFlipperProtocol + " address " + Hex(match.nFlipperAddress, 2) + " command " +
           Hex(match.nFlipperCommand, 2);
}

std::string MatchText(const CProtocolMatch& match)
{
    std::string text = match.strProtocol;
    for (const auto& [name, value] : match.parameters) text += " " + name + "=" + std::to_string(value);
    if (!match.strFlipperProtocol.empty()) text += " (.ir " + FlipperText(match) + ")";
    return text;
}

std::string DecodedJson(const std::vector<CProtocolMatch>& matches)
{
    std::string text = "[";
    for (size_t i = 0; i < matches.size(); ++i) {
        const CProtocolMatch& m = matches[i];
        const bool flipper = !m.strFlipperProtocol.empty();
        const long long address = flipper ? m.nFlipperAddress : Parameter(m, "D") | Parameter(m, "S") << 8;
        const long long command = flipper ? m.nFlipperCommand : Parameter(m, "F");
        std::string parameters = "{";
        for (const auto& [name, value] : m.parameters)
            parameters += (parameters.size() > 1 ? ", " : "") + JsonString(name) + ": " + std::to_string(value);
        text += std::string(i ? ", " : "") +
                "{\"protocol\": " + JsonString(flipper ? m.strFlipperProtocol : m.strProtocol) +
                ", \"address\": " + std::to_string(address) + ", \"command\": " + std::to_string(command) +
                ", \"name\": " + JsonString(m.strProtocol) + ", \"parameters\": " + parameters + "}" +
                ", \"repeat_decoded\": " + (m.bRepeatDecoded ? "true" : "false") +
                ", \"toggle\": " + (m.bHasToggle ? "true" : "false") + "}";
    }
    return text + "]";
}
