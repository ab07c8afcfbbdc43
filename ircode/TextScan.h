// Small pieces every text reader of ircode shares, the protocol engine's
// among them: lines with their numbers, blanks trimmed, names compared
// without case, and numbers read strictly (no sign where none belongs, no
// overflow, nothing left over).
#pragma once

#include <string>
#include <string_view>

namespace ircode {

// Walks text line by line; Line() is the current line without its end.
class CLineCursor {
public:
    explicit CLineCursor(std::string_view text) : m_text(text) {}
    bool Next();
    std::string_view Line() const { return m_line; }
    std::string_view Trimmed() const;
    int Number() const { return m_nLine; }
    // Where the current line starts, and where the next one does.
    size_t Start() const { return m_nLineStart; }
    size_t End() const { return m_nPos < m_text.size() ? m_nPos : m_text.size(); }
    // "line N: " for an error.
    std::string At() const { return "line " + std::to_string(m_nLine) + ": "; }

private:
    std::string_view m_text;
    std::string_view m_line;
    size_t m_nPos = 0;
    size_t m_nLineStart = 0;
    int m_nLine = 0;
};

std::string_view TrimBlanks(std::string_view text);
bool StartsWith(std::string_view text, std::string_view prefix);
// Case-insensitive ASCII comparison.
bool SameText(std::string_view a, std::string_view b);
// A decimal whole number in [low, high].
bool ReadWhole(std::string_view text, long long low, long long high, long long& value);
// A hexadecimal number, with or without 0x, in [0, high].
bool ReadHex(std::string_view text, unsigned long long high, unsigned long long& value);
// A decimal with an optional fraction, in [low, high].
bool ReadDecimal(std::string_view text, double low, double high, double& value);
// Text made safe to quote in an error, kept short.
std::string Quoted(std::string_view text);

} // namespace ircode
