// Evaluating the '@ir' rows of a fit and the '@ir-encode' rows of an entry.
#include "ircode/protocols/CodeRows.h"

namespace ircode {

namespace {

// Digits are taken from the low end and put in front, so 26 gives A, then 1A. The loop body runs
// before its test, so that 0 gives "0x0" and not a bare prefix.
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

// Rows are tried in file order. One whose condition, address or command cannot be evaluated is
// passed over like one that does not hold, and code is written only on true.
bool CodeNameOf(const CProtocolEntry& entry, const CIrpEnv& env, CNamedCode& code)
{
    for (const CCodeNameRow& row : entry.meta.irNames) {
        long long holds = 1, address = 0, command = 0;
        if (row.bWhen && (!EvaluateIrp(entry.irp, row.when, env, holds) || !holds)) continue;
        if (!EvaluateIrp(entry.irp, row.address, env, address) || !EvaluateIrp(entry.irp, row.command, env, command))
            continue;
        // The casts keep the low 32 bits, so -1 becomes 0xFFFFFFFF. The name is a view, so entry
        // must outlive code.
        code = {row.strName, std::uint32_t(address), std::uint32_t(command)};
        return true;
    }
    return false;
}

bool HasCodeEncodeRow(const CProtocolTable& table, const std::string& name)
{
    for (const auto& entry : table.entries)
        for (const CCodeEncodeRow& row : entry->meta.irEncode)
            if (row.strName == name) return true;
    return false;
}

bool ParametersOfCode(const CProtocolTable& table, const std::string& name, std::uint32_t address,
                      std::uint32_t command, std::string& protocol, std::map<std::string, long long>& parameters,
                      std::string& error)
{
    // A user's later row of the same name takes the place of the shipped one.
    const CProtocolEntry* owner = nullptr;
    const CCodeEncodeRow* found = nullptr;
    // There is no early exit: the last match in table order stays, and owner is set along with
    // found so that the protocol's name comes from the entry holding that row.
    for (const auto& entry : table.entries)
        for (const CCodeEncodeRow& row : entry->meta.irEncode)
            if (row.strName == name) {
                owner = entry.get();
                found = &row;
            }
    if (!found) {
        error = "no .ir protocol named " + name;
        return false;
    }
    // Both limits are inclusive: with a maximum of 0xFF, 255 passes and 256 is refused.
    if (address > found->nMaxAddress) {
        error = name + ": address " + Hex(address) + " is out of range 0.." + Hex(found->nMaxAddress);
        return false;
    }
    if (command > found->nMaxCommand) {
        error = name + ": command " + Hex(command) + " is out of range 0.." + Hex(found->nMaxCommand);
        return false;
    }
    const CIrpProtocol& names = CodeEncodeNames();
    CIrpEnv env;
    // Slots 0 and 1 must agree with the order of the names in CodeEncodeNames, which the row's
    // expressions are evaluated against.
    env.Set(0, address);
    env.Set(1, command);
    long long holds = 1;
    if (found->bWhen && (!EvaluateIrp(names, found->when, env, holds) || !holds)) {
        error = name + ": address " + Hex(address) + " command " + Hex(command) + " has no protocol here";
        return false;
    }
    // The outputs are written from here on, so a failure in the loop below leaves parameters
    // partly filled; use them only on true.
    protocol = owner->strName;
    parameters.clear();
    // Results are not put back into env, so each expression sees the address and command but no
    // other parameter's value.
    for (const auto& [parameter, expr] : found->values) {
        long long value = 0;
        if (!EvaluateIrp(names, expr, env, value)) {
            error = name + ": " + parameter + " cannot be worked out";
            return false;
        }
        parameters[parameter] = value;
    }
    return true;
}

} // namespace ircode
