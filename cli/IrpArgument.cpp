// Checking an IRP from the command line.
#include "cli/IrpArgument.h"

#include <cctype>

#include "cli/Cli.h"
#include "ircode/protocols/Irp.h"

using namespace ircode;

namespace {

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Where a name is first used as a whole word after the general settings.
size_t NameColumn(const std::string& irp, const std::string& name)
{
    const size_t settings = irp.find('}');
    for (size_t at = irp.find(name, settings == std::string::npos ? 0 : settings); at != std::string::npos;
         at = irp.find(name, at + 1)) {
        const bool before = at > 0 && IsNameChar(irp[at - 1]);
        const bool after = at + name.size() < irp.size() && IsNameChar(irp[at + name.size()]);
        if (!before && !after) return at;
    }
    return 0;
}

} // namespace

bool CheckIrpArgument(const std::string& irp, const std::set<std::string>& given, bool requireDefaults,
                      std::string& error)
{
    CIrpProtocol protocol;
    int column = 0;
    if (!ParseIrp(irp, protocol, error, column)) {
        error = "column " + std::to_string(column + 1) + ": " + error;
        return false;
    }
    for (const CIrpParameter& parameter : protocol.parameters) {
        const std::string& name = protocol.names[size_t(parameter.nName)];
        if (given.count(name) || parameter.bHasDefault) continue;
        const std::string at = "column " + std::to_string(NameColumn(irp, name) + 1) + ": ";
        if (!parameter.bRanged) {
            error = at + name + " is unbound: give it a range and a value, [" + name + ":0..MAX=VALUE]";
            return false;
        }
        if (requireDefaults) {
            error = at + name + " is unbound: give " + name + "=VALUE or a default in its range";
            return false;
        }
    }
    return true;
}

bool ProtocolsWithIrp(const std::string& name, const std::string& irp, CProtocolSet& set, std::string& error)
{
    set = CommandProtocols();
    return set.AddText(name + " = " + irp + "\n", "the command line", error);
}
