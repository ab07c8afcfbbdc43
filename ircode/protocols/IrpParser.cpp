// The IRP parser: text to CIrpProtocol, by recursive descent, with the
// column of the first fault. After parsing, every name must be a parameter,
// a definition or an assigned variable.
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "ircode/protocols/Irp.h"
#include "ircode/protocols/IrpRender.h"
#include "ircode/protocols/IrpShape.h"

namespace ircode {

// Reads the text once from left to right with a single cursor, filling the caller's protocol on
// the way. Names are numbered as they first appear, by a linear search that gives -1 for an
// unknown one, so a name can be used before it is defined; whether each has a meaning is checked
// at the end. The parse methods return false through Fail, which keeps the first message while the
// callers unwind. ParseIrp clears the protocol, runs the parser, and resolves constant durations
// only after success.
int CIrpProtocol::FindName(const std::string& name) const
{
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<int>(i);
    return -1;
}

// Null both for an unknown name and for one that is a definition or variable only. The pointer
// leads into the parameters vector, so it must not outlive a change to that vector.
const CIrpParameter* CIrpProtocol::Parameter(const std::string& name) const
{
    const int index = FindName(name);
    if (index < 0 || parameterOf[size_t(index)] < 0) return nullptr;
    return &parameters[size_t(parameterOf[size_t(index)])];
}

namespace {

// One counter bounds expressions, operators, streams, items and bitspecs together, so deep nesting
// ends in a message and not in stack exhaustion. A pair of parentheses in an expression costs two
// levels, one in ParseExpr and one in ParseUnary: in a definition, 31 nested pairs around a number
// reach 64.
constexpr int kMaxDepth = 64;

struct CNamedConstant {
    const char* name;
    long long value;
};
// Names the published protocols use for the largest values of a width.
constexpr CNamedConstant kNamedConstants[] = {
    {"UINT8_MAX", 0xFF},
    {"UINT16_MAX", 0xFFFF},
    {"UINT24_MAX", 0xFFFFFF},
    {"UINT32_MAX", 0xFFFFFFFF},
};

const CNamedConstant* FindConstant(const std::string& name)
{
    for (const CNamedConstant& constant : kNamedConstants)
        if (name == constant.name) return &constant;
    return nullptr;
}

class CIrpParser {
public:
    CIrpParser(const std::string& text, CIrpProtocol& protocol) : m_text(text), m_protocol(protocol) {}

    // An expression alone, over names the protocol already has.
    bool ParseLoneExpr(CIrpExpr& expr, std::string& error)
    {
        const size_t known = m_protocol.names.size();
        bool ok = ParseExpr(expr) && (Peek() == '\0' || Fail("unexpected text after the expression"));
        if (ok && m_protocol.names.size() > known)
            ok = Fail("'" + m_protocol.names[known] + "' is not a name of the protocol");
        m_protocol.names.resize(known);
        m_protocol.definitionOf.resize(known);
        m_protocol.parameterOf.resize(known);
        if (!ok) error = m_error;
        return ok;
    }

    bool Parse(std::string& error, int& column)
    {
        const bool ok = ParseProtocol();
        // The outputs are written only on failure; after success the caller's error and column are
        // as they were.
        if (!ok) {
            error = m_error;
            column = m_nErrorAt;
        }
        return ok;
    }

private:
    const std::string& m_text;
    CIrpProtocol& m_protocol;
    size_t m_pos = 0;
    int m_depth = 0;
    std::string m_error;
    int m_nErrorAt = 0;
    std::vector<int> m_nameColumn; // where each name was first seen
    std::vector<bool> m_assigned;
    std::vector<int> m_bitspecs; // the bitspecs in force, innermost last
    // Inside a bitspec, '|' and '>' outside parentheses end a symbol rather
    // than continue an assignment's expression.
    bool m_bInSymbol = false;

    // The first failure wins, because the innermost method knows the cause best and its callers
    // may add vaguer messages while returning. It gives back false so that a caller can return the
    // call directly.
    bool Fail(const std::string& message, size_t at)
    {
        if (m_error.empty()) {
            m_error = message;
            m_nErrorAt = static_cast<int>(at);
        }
        return false;
    }
    bool Fail(const std::string& message) { return Fail(message, m_pos); }

    void Skip()
    {
        for (;;) {
            while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos]))) ++m_pos;
            if (m_text.compare(m_pos, 2, "/*") == 0) {
                const size_t end = m_text.find("*/", m_pos + 2);
                m_pos = end == std::string::npos ? m_text.size() : end + 2;
                continue;
            }
            return;
        }
    }
    // Moves the cursor past blanks and comments but leaves the character unread, so m_pos then
    // stands on the token itself. Callers use this to note a column or to call PeekAt, which skips
    // nothing. The end of the text reads as '\0'.
    char Peek()
    {
        Skip();
        return m_pos < m_text.size() ? m_text[m_pos] : '\0';
    }
    char PeekAt(size_t offset) const { return m_pos + offset < m_text.size() ? m_text[m_pos + offset] : '\0'; }
    bool Accept(char c)
    {
        if (Peek() != c) return false;
        ++m_pos;
        return true;
    }
    // Compares characters only and does not check what follows the match. On a mismatch just the
    // leading blanks are consumed.
    bool Accept(const char* text)
    {
        Skip();
        const std::string s(text);
        if (m_text.compare(m_pos, s.size(), s) != 0) return false;
        m_pos += s.size();
        return true;
    }
    bool Expect(char c)
    {
        if (Accept(c)) return true;
        return Fail(std::string("expected '") + c + "'");
    }

    // Counts one nesting level for the length of a scope, so that every early return gives it
    // back.
    struct CDepth {
        int& depth;
        explicit CDepth(int& d) : depth(d) { ++depth; }
        ~CDepth() { --depth; }
    };

    // The cast matters: the ctype functions are undefined for negative values, which a plain char
    // can hold for non-ASCII text.
    static bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
    static bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

    // Returns the name's number, adding it when new. Five vectors share this index and must grow
    // together; the number of names is checked only at the end of ParseProtocol.
    int NameIndex(const std::string& name, size_t at)
    {
        int index = m_protocol.FindName(name);
        if (index >= 0) return index;
        m_protocol.names.push_back(name);
        m_protocol.definitionOf.push_back(-1);
        m_protocol.parameterOf.push_back(-1);
        m_nameColumn.push_back(static_cast<int>(at));
        m_assigned.push_back(false);
        return static_cast<int>(m_protocol.names.size() - 1);
    }

    bool ParseName(std::string& name)
    {
        Skip();
        if (m_pos >= m_text.size() || !IsNameStart(m_text[m_pos])) return Fail("expected a name");
        const size_t start = m_pos;
        while (m_pos < m_text.size() && IsNameChar(m_text[m_pos])) ++m_pos;
        name = m_text.substr(start, m_pos - start);
        return true;
    }

    // A whole number: decimal, 0x hex or 0b binary.
    bool ParseInteger(long long& value)
    {
        Skip();
        const size_t start = m_pos;
        int base = 10;
        if (m_text.compare(m_pos, 2, "0x") == 0 || m_text.compare(m_pos, 2, "0X") == 0) {
            base = 16;
            m_pos += 2;
        } else if (m_text.compare(m_pos, 2, "0b") == 0 || m_text.compare(m_pos, 2, "0B") == 0) {
            base = 2;
            m_pos += 2;
        }
        // Marks where the digits begin, after any prefix, so that "0x" with nothing behind it is
        // told from a number.
        const size_t digits = m_pos;
        unsigned long long result = 0;
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            int digit = -1;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (base == 16 && std::isxdigit(static_cast<unsigned char>(c)))
                digit = std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
            // A character that is no digit of the base ends the number without an error; the
            // caller judges what follows.
            if (digit < 0 || digit >= base) break;
            if (result > (~0ULL >> 1) / static_cast<unsigned>(base)) return Fail("number too large", start);
            result = result * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
            ++m_pos;
        }
        if (m_pos == digits) return Fail("expected a number", start);
        value = static_cast<long long>(result);
        return true;
    }

    // A number that may have a fraction (durations, general settings).
    bool ParseReal(double& value)
    {
        Skip();
        const size_t start = m_pos;
        // Prefixed numbers are whole: they go through ParseInteger and take no fraction.
        if (m_text.compare(m_pos, 2, "0x") == 0 || m_text.compare(m_pos, 2, "0b") == 0) {
            long long whole = 0;
            if (!ParseInteger(whole)) return false;
            value = static_cast<double>(whole);
            return true;
        }
        while (m_pos < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[m_pos]))) ++m_pos;
        if (m_pos < m_text.size() && m_text[m_pos] == '.') {
            ++m_pos;
            while (m_pos < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[m_pos]))) ++m_pos;
        }
        // Accepts "5." and ".5" but neither an empty match nor a lone point.
        if (m_pos == start || (m_pos == start + 1 && m_text[start] == '.')) return Fail("expected a number", start);
        // Only the scanned digits and point are converted, so a unit letter behind them stays for
        // the caller.
        value = std::strtod(m_text.substr(start, m_pos - start).c_str(), nullptr);
        if (!std::isfinite(value) || value > 1e12) return Fail("number too large", start);
        return true;
    }

    static CIrpExpr Binary(EIrpOp op, CIrpExpr left, CIrpExpr right)
    {
        CIrpExpr e;
        e.op = op;
        e.args.push_back(std::move(left));
        e.args.push_back(std::move(right));
        return e;
    }

    // ---- expressions, lowest precedence first ----
    bool ParseExpr(CIrpExpr& out)
    {
        CDepth depth(m_depth);
        if (m_depth > kMaxDepth) return Fail("expression nested too deeply");
        CIrpExpr cond;
        if (!ParseBinary(0, cond)) return false;
        if (!Accept('?')) {
            out = std::move(cond);
            return true;
        }
        CIrpExpr yes, no;
        if (!ParseExpr(yes) || !Expect(':') || !ParseExpr(no)) return false;
        out.op = EIrpOp::Cond;
        // The evaluator reads these by position: the condition, the value when it is nonzero, the
        // value when it is zero.
        out.args = {std::move(cond), std::move(yes), std::move(no)};
        return true;
    }

    struct COperator {
        const char* text;
        EIrpOp op;
    };
    // Binary operators by level, loosest first.
    static const std::vector<std::vector<COperator>>& Levels()
    {
        static const std::vector<std::vector<COperator>> levels = {
            {{"||", EIrpOp::LOr}},
            {{"&&", EIrpOp::LAnd}},
            {{"|", EIrpOp::Or}},
            {{"^", EIrpOp::Xor}},
            {{"&", EIrpOp::And}},
            {{"==", EIrpOp::Eq}, {"!=", EIrpOp::Ne}},
            {{"<=", EIrpOp::Le},
             {">=", EIrpOp::Ge},
             {"<<", EIrpOp::Shl},
             {">>", EIrpOp::Shr},
             {"<", EIrpOp::Lt},
             {">", EIrpOp::Gt}},
            {{"+", EIrpOp::Add}, {"-", EIrpOp::Sub}},
            {{"**", EIrpOp::Pow}, {"*", EIrpOp::Mul}, {"/", EIrpOp::Div}, {"%", EIrpOp::Mod}},
        };
        return levels;
    }

    // Matches an operator of the level without taking a longer one that
    // starts the same way ("|" must not take "||", "&" not "&&").
    bool AcceptOperator(const std::vector<COperator>& level, EIrpOp& op)
    {
        Skip();
        for (const COperator& candidate : level) {
            const std::string text(candidate.text);
            if (m_text.compare(m_pos, text.size(), text) != 0) continue;
            const char next = PeekAt(text.size());
            if (text.size() == 1 && (next == text[0] || (text == "<" && next == '=') || (text == ">" && next == '=')))
                continue;
            if (m_bInSymbol && (text == "|" || text == "||" || text == ">")) continue;
            if (text == "*" && next == '*') continue;
            m_pos += text.size();
            op = candidate.op;
            return true;
        }
        return false;
    }

    // Parses one operand from the next tighter level, then folds in operators of its own level
    // from the left: 10 - 3 - 2 becomes (10 - 3) - 2 = 5. Past the last level it reads a unary
    // expression.
    bool ParseBinary(size_t level, CIrpExpr& out)
    {
        if (level == Levels().size()) return ParseUnary(out);
        if (!ParseBinary(level + 1, out)) return false;
        EIrpOp op;
        while (AcceptOperator(Levels()[level], op)) {
            // Released at the end of each turn, so a long chain such as 1+2+3 does not add up,
            // while 2**3**2 nests through its right side and gives 2**9 = 512.
            CDepth depth(m_depth);
            if (m_depth > kMaxDepth) return Fail("expression nested too deeply");
            CIrpExpr right;
            // '**' binds to the right.
            if (!(op == EIrpOp::Pow ? ParseBinary(level, right) : ParseBinary(level + 1, right))) return false;
            out = Binary(op, std::move(out), std::move(right));
        }
        return true;
    }

    // A prefix operator binds tighter than any binary one but looser than a bitfield: -2**2 is
    // (-2)**2 = 4, and -A:4 negates the field A:4. So with A = 5, ~A:4 inside an expression gives
    // ~5 = -6, while the same text as an item of a stream is a complemented field with the value
    // 10.
    bool ParseUnary(CIrpExpr& out)
    {
        CDepth depth(m_depth);
        if (m_depth > kMaxDepth) return Fail("expression nested too deeply");
        EIrpOp op;
        const char c = Peek();
        if (c == '-')
            op = EIrpOp::Neg;
        else if (c == '~')
            op = EIrpOp::Compl;
        else if (c == '!' && PeekAt(1) != '=')
            op = EIrpOp::Not;
        else if (c == '#')
            op = EIrpOp::BitCount;
        else
            return ParseBitfieldExpr(out);
        ++m_pos;
        CIrpExpr arg;
        if (!ParseUnary(arg)) return false;
        out.op = op;
        out.args = {std::move(arg)};
        return true;
    }

    bool ParsePrimary(CIrpExpr& out)
    {
        const char c = Peek();
        if (c == '(') {
            ++m_pos;
            const bool inSymbol = std::exchange(m_bInSymbol, false);
            const bool ok = ParseExpr(out) && Expect(')');
            m_bInSymbol = inSymbol;
            return ok;
        }
        if (IsNameStart(c)) {
            const size_t at = m_pos;
            std::string name;
            if (!ParseName(name)) return false;
            if (const CNamedConstant* constant = FindConstant(name)) {
                out.op = EIrpOp::Number;
                out.nValue = constant->value;
                return true;
            }
            out.op = EIrpOp::Name;
            out.nValue = NameIndex(name, at);
            return true;
        }
        if (std::isdigit(static_cast<unsigned char>(c))) {
            out.op = EIrpOp::Number;
            return ParseInteger(out.nValue);
        }
        return Fail("expected a number, a name or '('");
    }

    // primary [':' ['-'] width [':' shift]] or primary '::' shift
    bool ParseBitfieldExpr(CIrpExpr& out, bool complement = false)
    {
        CIrpExpr value;
        if (!ParsePrimary(value)) return false;
        // Without a colon the plain value is handed back and the complement flag is dropped, so a
        // caller that needs a bitfield must check the op.
        if (Peek() != ':') {
            out = std::move(value);
            return true;
        }
        ++m_pos;
        out = CIrpExpr{};
        out.op = EIrpOp::Bitfield;
        out.bComplement = complement;
        CIrpExpr width, shift;
        // PeekAt skips no blanks, so the two colons must touch to mean the infinite form.
        if (PeekAt(0) == ':') {
            ++m_pos;
            out.bInfinite = true;
            if (!ParsePrimary(shift)) return false;
            // The empty middle operand keeps the shift at index 2, where the evaluator looks for
            // it in both forms.
            out.args = {std::move(value), CIrpExpr{}, std::move(shift)};
            return true;
        }
        if (Accept('-')) out.bReverse = true;
        // Width and shift are primaries, so a compound one needs parentheses, as in D:(N+1). A '-'
        // before the width is not a sign but asks for reversed bits.
        if (!ParsePrimary(width)) return false;
        if (Accept(':')) {
            if (!ParsePrimary(shift)) return false;
        }
        out.args = {std::move(value), std::move(width), std::move(shift)};
        return true;
    }

    // ---- general settings ----
    bool ParseGeneral()
    {
        if (!Expect('{')) return false;
        // Remembers that the unit was given in carrier periods. The conversion waits until the
        // whole list is read, since the carrier may come after the unit.
        bool unitInPeriods = false;
        if (Peek() != '}') {
            do {
                const char c = Peek();
                if (IsNameStart(c)) {
                    std::string word;
                    const size_t at = m_pos;
                    if (!ParseName(word)) return false;
                    if (word == "msb")
                        m_protocol.bMsb = true;
                    else if (word == "lsb")
                        m_protocol.bMsb = false;
                    else
                        return Fail("unknown general setting '" + word + "'", at);
                    // In a do-while this jumps to the condition, so the comma after the word is
                    // still consumed.
                    continue;
                }
                double value = 0;
                const size_t at = m_pos;
                if (!ParseReal(value)) return false;
                // The suffix is read from the text directly, without skipping blanks, so it must
                // touch its number. A number without a suffix, or with 'u', is the unit in
                // microseconds.
                if (m_pos < m_text.size() && m_text[m_pos] == 'k') {
                    ++m_pos;
                    if (value > 1000) return Fail("carrier frequency out of range", at);
                    m_protocol.dFrequencyHz = value * 1000;
                } else if (m_pos < m_text.size() && m_text[m_pos] == '%') {
                    ++m_pos;
                    if (value <= 0 || value >= 100) return Fail("duty cycle must be between 0 and 100 %", at);
                    m_protocol.dDutyCycle = value / 100;
                } else if (m_pos < m_text.size() && m_text[m_pos] == 'p') {
                    ++m_pos;
                    unitInPeriods = true;
                    m_protocol.dUnitUs = value;
                } else {
                    if (m_pos < m_text.size() && m_text[m_pos] == 'u') ++m_pos;
                    m_protocol.dUnitUs = value;
                }
            } while (Accept(','));
        }
        if (!Expect('}')) return false;
        if (unitInPeriods) {
            if (m_protocol.dFrequencyHz <= 0) return Fail("a unit in periods needs a carrier");
            // For example {22p,40k}: 22 * 1e6 / 40000 = 550 microseconds.
            m_protocol.dUnitUs = m_protocol.dUnitUs * 1e6 / m_protocol.dFrequencyHz;
        }
        // Checked after the conversion, so the limit of one second holds for a unit given in
        // periods too.
        if (m_protocol.dUnitUs <= 0 || m_protocol.dUnitUs > 1e6) return Fail("the unit must be above 0");
        return true;
    }

    // ---- bitspecs and irstreams ----
    bool ParseBitspec(int& index)
    {
        CDepth depth(m_depth);
        if (m_depth > kMaxDepth) return Fail("nested too deeply");
        const size_t at = m_pos;
        if (!Expect('<')) return false;
        CIrpBitspec bitspec;
        bitspec.nParent = m_bitspecs.empty() ? -1 : m_bitspecs.back();
        const bool inSymbol = std::exchange(m_bInSymbol, true);
        do {
            CIrpStream symbol;
            if (!ParseBareStream(symbol, '|', '>')) return false;
            bitspec.symbols.push_back(std::move(symbol));
        } while (Accept('|'));
        m_bInSymbol = inSymbol;
        if (!Expect('>')) return false;
        const size_t n = bitspec.symbols.size();
        int bits = 0;
        while ((size_t{1} << bits) < n) ++bits;
        if (n < 2 || (size_t{1} << bits) != n || bits > 4)
            return Fail("a bitspec needs 2, 4, 8 or 16 alternatives", at);
        bitspec.nBitsPerSymbol = bits;
        m_protocol.bitspecs.push_back(std::move(bitspec));
        index = static_cast<int>(m_protocol.bitspecs.size() - 1);
        return true;
    }

    // Items separated by commas up to (not including) one of the closers.
    bool ParseBareStream(CIrpStream& stream, char closerA, char closerB)
    {
        const char first = Peek();
        // An empty list is accepted. The closer is left unread for the caller, which knows which
        // one it requires.
        if (first == closerA || first == closerB) return true;
        do {
            CIrpItem item;
            if (!ParseItem(item)) return false;
            stream.items.push_back(std::move(item));
        } while (Accept(','));
        return true;
    }

    bool ParseStream(CIrpStream& stream)
    {
        CDepth depth(m_depth);
        if (m_depth > kMaxDepth) return Fail("nested too deeply");
        if (!Expect('(')) return false;
        const bool inSymbol = std::exchange(m_bInSymbol, false);
        if (!ParseBareStream(stream, ')', ')')) return false;
        m_bInSymbol = inSymbol;
        if (!Expect(')')) return false;
        // What may follow a stream's parenthesis is a comma or a closer, so a
        // number or '*' or '+' after it, spaces or not, is its repeat marker.
        Skip();
        if (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            if (c == '*') {
                ++m_pos;
                stream.nMinCopies = 0;
                stream.bRepeats = true;
            } else if (c == '+') {
                ++m_pos;
                stream.nMinCopies = 1;
                stream.bRepeats = true;
            } else if (std::isdigit(static_cast<unsigned char>(c))) {
                long long copies = 0;
                const size_t at = m_pos;
                if (!ParseInteger(copies)) return false;
                if (copies < 0 || copies > 64) return Fail("repeat count out of range (0..64)", at);
                stream.nMinCopies = static_cast<int>(copies);
                if (m_pos < m_text.size() && m_text[m_pos] == '+') {
                    ++m_pos;
                    stream.bRepeats = true;
                }
            }
        }
        return true;
    }

    // After a '(' at m_pos: true when its matching ')' is followed by ':', that
    // is when the parenthesis is the value of a bitfield.
    bool ParenthesisIsBitfield() const
    {
        int level = 0;
        for (size_t i = m_pos; i < m_text.size(); ++i) {
            if (m_text[i] == '(')
                ++level;
            else if (m_text[i] == ')' && --level == 0) {
                size_t j = i + 1;
                while (j < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[j]))) ++j;
                return j < m_text.size() && m_text[j] == ':';
            }
        }
        // An unclosed parenthesis counts as a stream, so ParseStream gets to report the fault.
        return false;
    }

    bool ParseUnit(CIrpItem& item)
    {
        // The letter is a unit only when it touches the value and no name character follows it.
        // Without one, the item keeps its initial unit.
        if (m_pos < m_text.size() && (m_text[m_pos] == 'm' || m_text[m_pos] == 'u' || m_text[m_pos] == 'p') &&
            !IsNameChar(PeekAt(1))) {
            item.cUnit = m_text[m_pos];
            ++m_pos;
        }
        return true;
    }

    // A duration's value: a number (with fraction), a name or (expr).
    bool ParseDurationValue(CIrpItem& item)
    {
        const char c = Peek();
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
            // A literal stays a double in dNumber, so fractions survive; names and parenthesised
            // expressions are evaluated as integers.
            if (!ParseReal(item.dNumber)) return false;
            item.bNumber = true;
        } else if (!ParsePrimary(item.expr)) {
            return false;
        }
        return ParseUnit(item);
    }

    bool ParseItem(CIrpItem& item)
    {
        CDepth depth(m_depth);
        if (m_depth > kMaxDepth) return Fail("nested too deeply");
        const char c = Peek();
        item.nColumn = static_cast<int>(m_pos);
        if (c == '^') {
            ++m_pos;
            item.kind = EIrpItem::Extent;
            return ParseDurationValue(item);
        }
        if (c == '-') {
            ++m_pos;
            item.kind = EIrpItem::Gap;
            return ParseDurationValue(item);
        }
        if (c == '<') {
            item.kind = EIrpItem::Stream;
            item.stream.resize(1);
            int bitspecIndex = -1;
            if (!ParseBitspec(bitspecIndex)) return false;
            m_bitspecs.push_back(bitspecIndex);
            const bool ok = ParseStream(item.stream[0]);
            m_bitspecs.pop_back();
            item.stream[0].nBitspec = bitspecIndex;
            return ok;
        }
        if (c == '[') return ParseVariation(item);
        if (c == '(' && !ParenthesisIsBitfield()) {
            item.kind = EIrpItem::Stream;
            item.stream.resize(1);
            return ParseStream(item.stream[0]);
        }
        if (c == '~') {
            ++m_pos;
            item.kind = EIrpItem::Bitfield;
            if (!ParseBitfieldExpr(item.expr, true)) return false;
            if (item.expr.op != EIrpOp::Bitfield || item.expr.bInfinite)
                return Fail("expected a bitfield after '~'", size_t(item.nColumn));
            return true;
        }
        if (IsNameStart(c)) {
            // An assignment "name=expr" (not "==").
            size_t end = m_pos;
            while (end < m_text.size() && IsNameChar(m_text[end])) ++end;
            size_t eq = end;
            while (eq < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[eq]))) ++eq;
            if (eq < m_text.size() && m_text[eq] == '=' && (eq + 1 >= m_text.size() || m_text[eq + 1] != '=')) {
                std::string name;
                const size_t at = m_pos;
                if (!ParseName(name)) return false;
                m_pos = eq + 1;
                item.kind = EIrpItem::Assign;
                item.nTarget = NameIndex(name, at);
                m_assigned[size_t(item.nTarget)] = true;
                return ParseExpr(item.expr);
            }
        }
        if (IsNameStart(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '(' || c == '.') {
            // A bitfield when the value is followed by ':', else a flash.
            const size_t start = m_pos;
            if (c != '.') {
                CIrpExpr value;
                const std::string saved = m_error;
                if (ParseBitfieldExpr(value) && value.op == EIrpOp::Bitfield) {
                    if (value.bInfinite) return Fail("an infinite bitfield cannot be sent", start);
                    item.kind = EIrpItem::Bitfield;
                    item.expr = std::move(value);
                    return true;
                }
                if (!m_error.empty() && m_error != saved) return false;
                m_pos = start;
            }
            item.kind = EIrpItem::Flash;
            return ParseDurationValue(item);
        }
        return Fail("expected a duration, a bitfield, an assignment or '('");
    }

    bool ParseVariation(CIrpItem& item)
    {
        item.kind = EIrpItem::Variation;
        while (Peek() == '[') {
            if (item.stream.size() == 3) return Fail("a variation has at most three alternatives");
            ++m_pos;
            item.stream.emplace_back();
            if (!ParseBareStream(item.stream.back(), ']', ']') || !Expect(']')) return false;
        }
        return true;
    }

    bool ParseDefinitions()
    {
        if (!Expect('{')) return false;
        if (Peek() != '}') {
            do {
                const size_t at = m_pos;
                std::string name;
                if (!ParseName(name) || !Expect('=')) return false;
                const int index = NameIndex(name, at);
                // Two definitions of a name are refused, also across separate blocks, since each
                // name has one slot in definitionOf.
                if (m_protocol.definitionOf[size_t(index)] >= 0) return Fail("'" + name + "' is defined twice", at);
                CIrpExpr value;
                if (!ParseExpr(value)) return false;
                // Stored after its expression has parsed, and the name then points at the last
                // entry. The expression may refer to definitions that come later.
                m_protocol.definitions.push_back(std::move(value));
                m_protocol.definitionOf[size_t(index)] = static_cast<int>(m_protocol.definitions.size() - 1);
            } while (Accept(','));
        }
        return Expect('}');
    }

    bool ParseSignedInteger(long long& value)
    {
        const bool negative = Accept('-');
        if (IsNameStart(Peek())) {
            const size_t at = m_pos;
            std::string name;
            const CNamedConstant* constant = ParseName(name) ? FindConstant(name) : nullptr;
            if (!constant) return Fail("expected a number", at);
            value = negative ? -constant->value : constant->value;
            return true;
        }
        if (!ParseInteger(value)) return false;
        if (negative) value = -value;
        return true;
    }

    bool ParseParameters()
    {
        if (!Expect('[')) return false;
        if (Peek() != ']') {
            do {
                const size_t at = m_pos;
                CIrpParameter parameter;
                std::string name;
                if (!ParseName(name)) return false;
                parameter.nName = NameIndex(name, at);
                if (m_protocol.parameterOf[size_t(parameter.nName)] >= 0)
                    return Fail("parameter '" + name + "' is given twice", at);
                parameter.bMemory = Accept('@');
                // ParseInteger stops at a point, so "0..255" splits into 0, ".." and 255, where
                // ParseReal would have taken the first point as well. The message below shows only
                // when ".." is missing, as the other steps record their own error first.
                if (!Expect(':') || !ParseSignedInteger(parameter.nMin) || !Accept("..") ||
                    !ParseSignedInteger(parameter.nMax))
                    return Fail("expected NAME:MIN..MAX", at);
                if (parameter.nMin > parameter.nMax) return Fail("the range of '" + name + "' is empty", at);
                if (Accept('=')) {
                    parameter.bHasDefault = true;
                    // The default is a full expression and may use other names.
                    if (!ParseExpr(parameter.defaultValue)) return false;
                }
                m_protocol.parameters.push_back(std::move(parameter));
                // The local parameter has been moved from, so its name is read back from the
                // stored one.
                m_protocol.parameterOf[size_t(m_protocol.parameters.back().nName)] =
                    static_cast<int>(m_protocol.parameters.size() - 1);
            } while (Accept(','));
        }
        return Expect(']');
    }

    bool ParseProtocol()
    {
        if (!ParseGeneral()) return false;
        int bitspecIndex = -1;
        if (Peek() != '<') return Fail("expected the bitspec '<...>'");
        if (!ParseBitspec(bitspecIndex)) return false;
        if (Peek() != '(') return Fail("expected the irstream '(...)'");
        m_bitspecs.push_back(bitspecIndex);
        if (!ParseStream(m_protocol.body)) return false;
        m_bitspecs.pop_back();
        m_protocol.body.nBitspec = bitspecIndex;
        while (Peek() == '{')
            if (!ParseDefinitions()) return false;
        const bool ranges = Peek() == '[';
        if (ranges && !ParseParameters()) return false;
        if (Peek() != '\0') return Fail("unexpected text after the protocol");
        // Without parameter ranges every free name is a parameter, of any value.
        if (!ranges) AddUnrangedParameters();
        for (size_t i = 0; i < m_protocol.names.size(); ++i) {
            if (m_protocol.definitionOf[i] < 0 && m_protocol.parameterOf[i] < 0 && !m_assigned[i])
                return Fail("'" + m_protocol.names[i] + "' is neither a parameter nor a definition",
                            size_t(m_nameColumn[i]));
            if (m_protocol.definitionOf[i] >= 0 && m_protocol.parameterOf[i] >= 0)
                return Fail("'" + m_protocol.names[i] + "' is both a parameter and a definition",
                            size_t(m_nameColumn[i]));
        }
        if (m_protocol.names.size() > size_t(kMaxIrpNames))
            return Fail("too many names (at most " + std::to_string(kMaxIrpNames) + ")");
        return true;
    }

    void AddUnrangedParameters()
    {
        for (size_t i = 0; i < m_protocol.names.size(); ++i) {
            if (m_protocol.definitionOf[i] >= 0 || m_assigned[i]) continue;
            CIrpParameter parameter;
            parameter.nName = static_cast<int>(i);
            parameter.nMax = INT64_MAX;
            parameter.bRanged = false;
            m_protocol.parameterOf[i] = static_cast<int>(m_protocol.parameters.size());
            m_protocol.parameters.push_back(std::move(parameter));
        }
    }
};

} // namespace

bool ParseIrp(const std::string& text, CIrpProtocol& protocol, std::string& error, int& errorColumn)
{
    protocol = CIrpProtocol{};
    CIrpParser parser(text, protocol);
    if (!parser.Parse(error, errorColumn)) return false;
    ResolveConstantDurations(protocol);
    return CheckIrpRenders(protocol, error, errorColumn);
}

bool ParseIrpExpression(const std::string& text, CIrpProtocol& protocol, CIrpExpr& expr, std::string& error)
{
    CIrpParser parser(text, protocol);
    return parser.ParseLoneExpr(expr, error);
}

} // namespace ircode
