// The parsed form of one protocol in IRP notation: general settings,
// bitspecs, the irstream tree, definitions and parameter ranges, plus the
// parser that builds it and the expression evaluator that the renderer and
// the decoder share. Names are numbered per protocol so that evaluation
// indexes a small array instead of looking strings up.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace ircode {

enum class EIrpOp : std::uint8_t {
    Number,
    Name,
    Neg,
    Not,
    Compl,
    BitCount,
    Add,
    Sub,
    Mul,
    Div,
    Mod,
    Pow,
    Shl,
    Shr,
    And,
    Or,
    Xor,
    LAnd,
    LOr,
    Lt,
    Le,
    Gt,
    Ge,
    Eq,
    Ne,
    Cond,
    Bitfield, // args: value, width, shift; bComplement, bReverse; bInfinite: value::shift
};

struct CIrpExpr {
    EIrpOp op = EIrpOp::Number;
    long long nValue = 0; // Number: the value; Name: the name's index
    bool bComplement = false;
    bool bReverse = false;
    bool bInfinite = false;
    std::vector<CIrpExpr> args;
};

// Variation: [intro][repeat][ending], the alternative sent in each part
// (stream holds them, 1 to 3; a missing or empty one drops the enclosing
// stream from that part).
enum class EIrpItem : std::uint8_t { Flash, Gap, Extent, Bitfield, Stream, Assign, Variation };

struct CIrpStream;

struct CIrpItem {
    EIrpItem kind = EIrpItem::Flash;
    CIrpExpr expr;      // duration, bitfield or assigned value
    double dNumber = 0; // a duration written as a plain number (bNumber)
    bool bNumber = false;
    char cUnit = 0;                 // 0: units of the general settings; 'u', 'm', 'p'
    int nTarget = -1;               // Assign: the name's index
    std::vector<CIrpStream> stream; // Stream: exactly one; Variation: the alternatives
    int nColumn = 0;                // where the item starts in the IRP text
    double dConstUs = -1;           // a flash, gap or extent of a plain number: its microseconds; -1 otherwise
};

struct CIrpStream {
    std::vector<CIrpItem> items;
    int nBitspec = -1;     // the bitspec for bitfields inside; -1: the enclosing one
    int nMinCopies = 1;    // repeat marker: (X)n, (X)n+, (X)* is 0+, (X)+ is 1+
    bool bRepeats = false; // the marker ends with * or +
};

struct CIrpBitspec {
    std::vector<CIrpStream> symbols; // 2, 4, 8 or 16 alternatives
    int nBitsPerSymbol = 1;
    int nParent = -1; // the bitspec in force where this one was written: its symbols' bitfields go through it
};

struct CIrpParameter {
    int nName = -1;
    long long nMin = 0;
    long long nMax = 0;
    bool bMemory = false; // '@': kept between sends (a toggle)
    bool bRanged = true;  // false: named without a range (a protocol with no [...]); any value 0.. goes
    bool bHasDefault = false;
    CIrpExpr defaultValue;
};

struct CIrpProtocol {
    double dFrequencyHz = 38000;
    double dUnitUs = 1;
    double dDutyCycle = 0; // 0: not stated
    bool bMsb = false;
    std::vector<CIrpBitspec> bitspecs;
    CIrpStream body; // body.nBitspec is the top-level bitspec
    std::vector<std::string> names;
    std::vector<int> definitionOf; // per name: index into definitions, -1
    std::vector<CIrpExpr> definitions;
    std::vector<CIrpParameter> parameters; // in the order of the parameter ranges
    std::vector<int> parameterOf;          // per name: index into parameters, -1

    int FindName(const std::string& name) const;
    const CIrpParameter* Parameter(const std::string& name) const;
};

// Parses IRP text; on failure error holds the message and errorColumn the
// 0-based offset in text where it was found. A protocol that parses but
// cannot be rendered (tried at its parameters' bounds) is refused too, at
// the item that fails.
bool ParseIrp(const std::string& text, CIrpProtocol& protocol, std::string& error, int& errorColumn);

// An expression on its own (a protocol file's condition or packing) over
// the protocol's names; a name the protocol lacks is refused, and protocol
// is left as it was.
bool ParseIrpExpression(const std::string& text, CIrpProtocol& protocol, CIrpExpr& expr, std::string& error);

// A bound on the names of one protocol, so that a user's file cannot make a
// decode's values grow without end; no array is sized by it.
constexpr int kMaxIrpNames = 4096;

// Values of the names while rendering or decoding: the bits known per name
// (all ones once a value is set). The lists grow to the names used and keep
// their room when reset, so a decoder that reuses one allocates nothing.
struct CIrpEnv {
    std::vector<long long> values;
    std::vector<std::uint64_t> known;
    bool IsSet(int name) const { return size_t(name) < known.size() && known[size_t(name)] == ~std::uint64_t{0}; }
    // Forgets every value and makes room for n names: what a protocol of n names uses.
    void Reset(size_t n)
    {
        values.assign(n, 0);
        known.assign(n, 0);
    }
    void Set(int name, long long value)
    {
        if (size_t(name) >= values.size()) {
            values.resize(size_t(name) + 1, 0);
            known.resize(size_t(name) + 1, 0);
        }
        values[size_t(name)] = value;
        known[size_t(name)] = ~std::uint64_t{0};
    }
};

// Evaluates expr; false when it needs a name that has no value yet, divides
// by zero or nests definitions too deeply.
bool EvaluateIrp(const CIrpProtocol& protocol, const CIrpExpr& expr, const CIrpEnv& env, long long& value);

} // namespace ircode
