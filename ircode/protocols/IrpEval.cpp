// Evaluation of IRP expressions in 64-bit integer arithmetic, shared by the
// renderer and the decoder. Definitions are evaluated where they are used.
#include "ircode/protocols/Irp.h"
#include "ircode/protocols/IrpBits.h"

namespace ircode {

namespace {

// Limits how many definitions may be open inside one another, so one that refers to itself,
// directly or through others, fails and does not recurse without end. Sixteen nested ones
// evaluate, a seventeenth fails.
constexpr int kMaxDefinitionDepth = 16;

// Wrapping arithmetic: IRP values are bit patterns, overflow is not an error.
long long Wrap(unsigned long long value) { return static_cast<long long>(value); }

// Walks the expression tree recursively. A false from an operand that is evaluated goes straight
// up to the caller, and out is written only on success.
class CEvaluator {
public:
    CEvaluator(const CIrpProtocol& protocol, const CIrpEnv& env) : m_protocol(protocol), m_env(env) {}

    bool Eval(const CIrpExpr& e, long long& out)
    {
        long long a = 0, b = 0, c = 0;
        switch (e.op) {
        case EIrpOp::Number: out = e.nValue; return true;
        case EIrpOp::Name: {
            const size_t name = static_cast<size_t>(e.nValue);
            // A value set in the environment wins over a definition of the same name. The
            // definition is worked out anew at each use, against the same environment.
            if (name < m_env.values.size() && m_env.IsSet(static_cast<int>(name))) {
                out = m_env.values[name];
                return true;
            }
            const int def = name < m_protocol.definitionOf.size() ? m_protocol.definitionOf[name] : -1;
            if (def < 0 || m_nDepth >= kMaxDefinitionDepth) return false;
            ++m_nDepth;
            const bool ok = Eval(m_protocol.definitions[size_t(def)], out);
            // Undone on failure too: the count is of nesting, so definitions used side by side
            // each get the full depth.
            --m_nDepth;
            return ok;
        }
        case EIrpOp::Neg:
            if (!Eval(e.args[0], a)) return false;
            // Negated as unsigned, since negating INT64_MIN as signed would overflow; here it
            // gives itself.
            out = Wrap(0ULL - static_cast<unsigned long long>(a));
            return true;
        case EIrpOp::Not:
            if (!Eval(e.args[0], a)) return false;
            out = a == 0;
            return true;
        case EIrpOp::Compl:
            if (!Eval(e.args[0], a)) return false;
            out = ~a;
            return true;
        case EIrpOp::BitCount:
            if (!Eval(e.args[0], a)) return false;
            // Counts over all 64 bits: -1 gives 64.
            out = __builtin_popcountll(static_cast<unsigned long long>(a));
            return true;
        case EIrpOp::Cond:
            if (!Eval(e.args[0], a)) return false;
            // Only the chosen branch is evaluated, so an unset name in the other one does no harm.
            return Eval(a ? e.args[1] : e.args[2], out);
        case EIrpOp::LAnd:
            if (!Eval(e.args[0], a)) return false;
            // A zero on the left decides, and the right side may then be one that cannot be
            // evaluated.
            if (!a) return out = 0, true;
            if (!Eval(e.args[1], b)) return false;
            out = b != 0;
            return true;
        case EIrpOp::LOr:
            if (!Eval(e.args[0], a)) return false;
            if (a) return out = 1, true;
            if (!Eval(e.args[1], b)) return false;
            out = b != 0;
            return true;
        case EIrpOp::Bitfield: {
            if (!Eval(e.args[0], a) || !Eval(e.args[2], c)) return false;
            if (c < 0 || c > 63) return false;
            if (e.bInfinite) {
                // Shifted as unsigned, so zeros come in from the top: -1 from bit 60 up gives 15.
                // The width is not evaluated.
                out = static_cast<long long>(static_cast<unsigned long long>(a) >> c);
                return true;
            }
            if (!Eval(e.args[1], b) || b < 0 || b > 63) return false;
            // Complement, shift, mask, then reverse: the mask must follow the complement to drop
            // the high ones it sets. For 12 complemented, width 3 from bit 2, this gives binary
            // 100, or 4; reversed, 1.
            long long value = e.bComplement ? ~a : a;
            value = static_cast<long long>(static_cast<unsigned long long>(value) >> c) & IrpMask(b);
            out = e.bReverse ? IrpReverse(value, b) : value;
            return true;
        }
        default: break;
        }
        if (!Eval(e.args[0], a) || !Eval(e.args[1], b)) return false;
        const auto ua = static_cast<unsigned long long>(a), ub = static_cast<unsigned long long>(b);
        switch (e.op) {
        case EIrpOp::Add: out = Wrap(ua + ub); return true;
        case EIrpOp::Sub: out = Wrap(ua - ub); return true;
        case EIrpOp::Mul: out = Wrap(ua * ub); return true;
        case EIrpOp::Div:
            // Both cases are undefined in C++, the second because its quotient does not fit in 64
            // bits.
            if (b == 0 || (a == INT64_MIN && b == -1)) return false;
            out = a / b;
            return true;
        case EIrpOp::Mod:
            if (b == 0 || (a == INT64_MIN && b == -1)) return false;
            out = a % b;
            return true;
        case EIrpOp::Pow: {
            if (b < 0) return false;
            unsigned long long result = 1;
            // Wraps modulo 2^64: 2 to the 63 gives INT64_MIN. An exponent of 0 gives 1, even for
            // base 0.
            for (long long i = 0; i < b && i < 64; ++i) result *= ua;
            out = Wrap(result);
            return true;
        }
        // Counts outside 0 to 63 are undefined in C++; here they give 0, where a bitfield's start
        // outside that range fails.
        case EIrpOp::Shl: out = b < 0 || b > 63 ? 0 : Wrap(ua << b); return true;
        // A logical shift: a negative value comes out positive unless the count is 0.
        case EIrpOp::Shr: out = b < 0 || b > 63 ? 0 : static_cast<long long>(ua >> b); return true;
        case EIrpOp::And: out = a & b; return true;
        case EIrpOp::Or: out = a | b; return true;
        case EIrpOp::Xor: out = a ^ b; return true;
        case EIrpOp::Lt: out = a < b; return true;
        case EIrpOp::Le: out = a <= b; return true;
        case EIrpOp::Gt: out = a > b; return true;
        case EIrpOp::Ge: out = a >= b; return true;
        case EIrpOp::Eq: out = a == b; return true;
        case EIrpOp::Ne: out = a != b; return true;
        default: return false;
        }
    }

private:
    const CIrpProtocol& m_protocol;
    const CIrpEnv& m_env;
    int m_nDepth = 0;
};

} // namespace

bool EvaluateIrp(const CIrpProtocol& protocol, const CIrpExpr& expr, const CIrpEnv& env, long long& value)
{
    // Bitfield widths and shifts are mostly numbers, read for every field of
    // every decode: those skip the evaluator.
    if (expr.op == EIrpOp::Number) {
        value = expr.nValue;
        return true;
    }
    CEvaluator evaluator(protocol, env);
    return evaluator.Eval(expr, value);
}

} // namespace ircode
