/*
 * Line walking and strict number reading over string views, without copying the text, so the text
 * must outlive the cursor and the views taken from it. The number readers share one pattern: bound
 * the length, parse, require that the whole text was consumed and the range kept, and only then
 * write the result. A failed read therefore leaves the caller's value unchanged.
 */
#include "ircode/TextScan.h"

#include <cctype>
#include <charconv>
#include <cstdio>

namespace ircode {

bool CLineCursor::Next()
{
    if (m_nPos >= m_text.size()) return false;
    m_nLineStart = m_nPos;
    size_t end = m_text.find('\n', m_nPos);
    if (end == std::string_view::npos) end = m_text.size();
    m_line = m_text.substr(m_nPos, end - m_nPos);
    if (!m_line.empty() && m_line.back() == '\r') m_line.remove_suffix(1);
    // Steps past the newline. After a last line without one this is one beyond the size, which the
    // >= test above allows for; a final newline does not produce an extra empty line.
    m_nPos = end + 1;
    ++m_nLine;
    return true;
}

std::string_view CLineCursor::Trimmed() const { return TrimBlanks(m_line); }

std::string_view TrimBlanks(std::string_view text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t' || text[begin] == '\r' || text[begin] == '\n'))
        ++begin;
    while (end > begin &&
           (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r' || text[end - 1] == '\n'))
        --end;
    return text.substr(begin, end - begin);
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool SameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    // The casts matter: tolower is undefined for negative char values other than EOF.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool ReadWhole(std::string_view text, long long low, long long high, long long& value)
{
    if (text.empty() || text.size() > 24) return false;
    // from_chars does not accept a leading plus, so it is removed here.
    if (text[0] == '+') text.remove_prefix(1);
    long long parsed = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (ec != std::errc() || end != text.data() + text.size() || parsed < low || parsed > high) return false;
    value = parsed;
    return true;
}

bool ReadHex(std::string_view text, unsigned long long high, unsigned long long& value)
{
    // A bare "0x" keeps its prefix and is refused below, as parsing stops at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
    if (text.empty() || text.size() > 16) return false;
    unsigned long long parsed = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed, 16);
    if (ec != std::errc() || end != text.data() + text.size() || parsed > high) return false;
    value = parsed;
    return true;
}

bool ReadDecimal(std::string_view text, double low, double high, double& value)
{
    if (text.empty() || text.size() > 32) return false;
    double parsed = 0;
    // The fixed format takes no exponent: "1e3" stops at the e and is refused as not fully read.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed, std::chars_format::fixed);
    // Written as a negated "inside" test so that NaN, which from_chars can parse, is refused too.
    if (ec != std::errc() || end != text.data() + text.size() || !(parsed >= low && parsed <= high)) return false;
    value = parsed;
    return true;
}

std::string Quoted(std::string_view text)
{
    std::string out = "'";
    // The limit counts bytes of the input, not of the output: a newline counts once but is written
    // as \x0A.
    for (size_t i = 0; i < text.size() && i < 40; ++i) {
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        if (std::isprint(ch)) {
            out += static_cast<char>(ch);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", ch);
            out += escaped;
        }
    }
    return out + (text.size() > 40 ? "...'" : "'");
}

} // namespace ircode
