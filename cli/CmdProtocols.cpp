// protocols: the known protocols with their IRP, in the protocol file's own
// format, so that the list can be edited and given back with --protocols.
#include <cstdio>

#include "cli/Options.h"
#include "ircode/protocols/Protocols.h"

namespace {

int RunProtocols(const CGlobalOptions&, const COptions& options)
{
    const CProtocolSet& set = CommandProtocols();
    std::string wanted, error;
    if (!options.positional.empty() && !set.FindProtocol(options.positional[0], wanted, error)) {
        // A name the command line gives is a usage error, as encode and decode --explain have it.
        return UsageError("protocols",
                          error.rfind("unknown protocol", 0) == 0
                              ? "no protocol named " + options.positional[0] + " (irlearner protocols lists them)"
                              : error);
    }
    for (const std::string& name : set.Names()) {
        if (!wanted.empty() && wanted != name) continue;
        std::printf("%s = %s\n", name.c_str(), set.Irp(name).c_str());
        bool sourced = false;
        for (const std::string& fact : set.Facts(name)) {
            std::printf("    %s\n", fact.c_str());
            sourced = sourced || fact.rfind("@source", 0) == 0;
        }
        if (!sourced) std::printf("    @source %s\n", set.Source(name).c_str());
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
    "NAME = IRP with its facts (other names, preferences, tolerances, .ir rows,\n"
    "where the definition comes from: the public IRP database or irlearner)\n"
    "on the '@' lines below it, the format of the protocol file and of\n"
    "--protocols files. A protocol is found by its name or another name, and\n"
    "ignoring case where only one protocol answers (nec1 is NEC1).\n",
    {},
    EArgKind::Protocol,
    1,
    "",
    "  irlearner protocols NEC1\n",
    RunProtocols,
};
