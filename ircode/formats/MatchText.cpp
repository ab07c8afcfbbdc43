// A decode as text and as JSON. Where the .ir format has no name for the
// protocol, address and command are our D and F (S joins D as its high
// byte, as an extended address). One writer serves both forms of a fit: the
// match with its map and the fit with its names in place.
#include "ircode/formats/MatchText.h"

#include <algorithm>
#include <charconv>
#include <span>

#include "ircode/formats/Json.h"

namespace ircode {

namespace {

// "0x" and at least the given number of upper-case hex digits.
void AppendHex(std::string& text, std::uint32_t value, int digits)
{
    char buffer[8];
    int n = 0;
    do {
        buffer[n++] = "0123456789ABCDEF"[value & 0xF];
        value >>= 4;
    } while (value != 0);
    text += "0x";
    text.append(size_t(std::max(0, digits - n)), '0');
    while (n > 0) text += buffer[--n];
}

void AppendNumber(std::string& text, long long value)
{
    char digits[24];
    text.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// What the writers read of a fit, from either form.
struct CFitView {
    std::string_view protocol;
    std::string_view flipper;
    std::uint32_t nAddress, nCommand;
    bool bRepeatDecoded, bHasToggle, bPartial;
};

CFitView ViewOf(const CProtocolMatch& m)
{
    return {m.strProtocol,    m.strFlipperProtocol, m.nFlipperAddress, m.nFlipperCommand,
            m.bRepeatDecoded, m.bHasToggle,         m.bPartial};
}

CFitView ViewOf(const CProtocolFit& f)
{
    return {f.protocol,       f.flipperProtocol, f.nFlipperAddress, f.nFlipperCommand,
            f.bRepeatDecoded, f.bHasToggle,      f.bPartial};
}

const std::map<std::string, long long>& Parameters(const CProtocolMatch& m) { return m.parameters; }

std::span<const std::pair<std::string_view, long long>> Parameters(const CProtocolFit& f)
{
    return {f.parameters.data(), f.nParameters};
}

template <class Fit>
long long Parameter(const Fit& fit, std::string_view name)
{
    for (const auto& [key, value] : Parameters(fit))
        if (key == name) return value;
    return 0;
}

void AppendFlipper(std::string& text, const CFitView& view)
{
    text += view.flipper;
    text += " address ";
    AppendHex(text, view.nAddress, 2);
    text += " command ";
    AppendHex(text, view.nCommand, 2);
}

template <class Fit>
void AppendText(std::string& text, const Fit& fit)
{
    const CFitView view = ViewOf(fit);
    text += view.protocol;
    for (const auto& [name, value] : Parameters(fit)) {
        text += ' ';
        text += name;
        text += '=';
        AppendNumber(text, value);
    }
    // No protocol explains the whole signal: this one reads a frame of it.
    if (view.bPartial) text += " (frame only)";
    if (view.flipper.empty()) return;
    text += " (.ir ";
    AppendFlipper(text, view);
    text += ')';
}

template <class Fit>
void AppendJson(std::string& text, const Fit* fits, size_t count)
{
    text += '[';
    for (size_t i = 0; i < count; ++i) {
        const Fit& fit = fits[i];
        const CFitView view = ViewOf(fit);
        const bool flipper = !view.flipper.empty();
        const long long address = flipper ? view.nAddress : Parameter(fit, "D") | Parameter(fit, "S") << 8;
        const long long command = flipper ? view.nCommand : Parameter(fit, "F");
        if (i) text += ", ";
        text += "{\"protocol\": ";
        text += JsonString(std::string(flipper ? view.flipper : view.protocol));
        text += ", \"address\": ";
        AppendNumber(text, address);
        text += ", \"command\": ";
        AppendNumber(text, command);
        text += ", \"name\": ";
        text += JsonString(std::string(view.protocol));
        text += ", \"parameters\": {";
        bool first = true;
        for (const auto& [name, value] : Parameters(fit)) {
            if (!first) text += ", ";
            first = false;
            text += JsonString(std::string(name));
            text += ": ";
            AppendNumber(text, value);
        }
        text += "}, \"repeat_decoded\": ";
        text += view.bRepeatDecoded ? "true" : "false";
        text += ", \"toggle\": ";
        text += view.bHasToggle ? "true" : "false";
        text += ", \"partial\": ";
        text += view.bPartial ? "true" : "false";
        text += '}';
    }
    text += ']';
}

} // namespace

std::string FlipperText(const CProtocolMatch& match)
{
    std::string text;
    if (!match.strFlipperProtocol.empty()) AppendFlipper(text, ViewOf(match));
    return text;
}

void AppendMatchText(std::string& text, const CProtocolMatch& match) { AppendText(text, match); }

void AppendMatchText(std::string& text, const CProtocolFit& fit) { AppendText(text, fit); }

std::string MatchText(const CProtocolMatch& match)
{
    std::string text;
    AppendMatchText(text, match);
    return text;
}

std::string DecodedJson(const std::vector<CProtocolMatch>& matches)
{
    std::string text;
    AppendJson(text, matches.data(), matches.size());
    return text;
}

void AppendDecodedJson(std::string& text, const std::vector<CProtocolFit>& fits)
{
    AppendJson(text, fits.data(), fits.size());
}

} // namespace ircode
