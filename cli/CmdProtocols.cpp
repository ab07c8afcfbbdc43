// protocols: the known protocols with their IRP, in the protocol file's own
// format, so that the list can be edited and given back with --protocols.
#include <cstdio>

#include "cli/Options.h"
#include "cli/ProtocolAdd.h"
#include "ircode/protocols/Protocols.h"

namespace {

constexpr COptionSpec kProtocolsOptions[] = {
    {"file", 0, EArgKind::File, "FILE", "add: the protocol file to add to (default: the user's protocols.irp)",
     nullptr},
};

int RunProtocols(const CGlobalOptions&, const COptions& options)
{
    if (!options.positional.empty() && options.positional[0] == "add") return RunProtocolsAdd(options);
    if (options.positional.size() > 1) return UsageError("protocols", "name one protocol, or add NAME IRP");
    const ircode::CProtocolSet& set = CommandProtocols();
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
    "protocols [PROTOCOL]\n"
    "protocols add NAME IRP [--file FILE]",
    "\n"
    "Prints every protocol irlearner decodes and encodes (or the one named) as\n"
    "NAME = IRP with its facts (other names, preferences, tolerances, .ir rows,\n"
    "where the definition comes from: the public IRP database or irlearner)\n"
    "on the '@' lines below it, the format of the protocol file and of\n"
    "--protocols files. A protocol is found by its name or another name, and\n"
    "ignoring case where only one protocol answers (nec1 is NEC1). `protocols\n"
    "add NAME IRP` saves an IRP (the one decode infers for an unknown signal,\n"
    "say) as a user protocol in $XDG_CONFIG_HOME/irlearner/protocols.irp (or\n"
    "--file FILE), which every command loads: decode then names it and encode\n"
    "NAME builds it with other values. An IRP that does not parse or leaves a\n"
    "name without a range is refused with its column.\n",
    kProtocolsOptions,
    EArgKind::Protocol,
    3,
    "",
    "  irlearner protocols NEC1\n"
    "  irlearner protocols add MyFan '{38k,400}<1,-3|3,-1>(B0:12,-20m)*[B0:0..4095=0x81F]'\n",
    RunProtocols,
};
