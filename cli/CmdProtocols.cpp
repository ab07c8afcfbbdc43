// protocols: the known protocols with their IRP, in the protocol file's own
// format, so that the list can be edited and given back with --protocols.
#include <cstdio>

#include "cli/Options.h"
#include "ircode/protocols/Protocols.h"

namespace {

int RunProtocols(const CGlobalOptions&, const COptions& options)
{
    const CProtocolSet& set = CommandProtocols();
    for (const std::string& name : set.Names()) {
        if (!options.positional.empty() && options.positional[0] != name) continue;
        std::printf("%s = %s\n", name.c_str(), set.Irp(name).c_str());
    }
    if (!options.positional.empty() && set.Irp(options.positional[0]).empty()) {
        PrintError("no protocol named " + options.positional[0]);
        return kExitFailure;
    }
    return kExitOk;
}

} // namespace

extern const CCommand g_cmdProtocols = {
    "protocols",
    "list the known protocols with their IRP",
    "protocols [PROTOCOL]",
    "\n"
    "Prints every protocol irlearner decodes and encodes (or the one named) as\n"
    "NAME = IRP, the format of the protocol file and of --protocols files.\n",
    {},
    EArgKind::Protocol,
    1,
    "",
    "  irlearner protocols NEC1\n",
    RunProtocols,
};
