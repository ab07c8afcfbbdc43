// The command's protocol set: the shipped protocols and the user's
// --protocols files, loaded once before the command runs.
#include "cli/Cli.h"
#include "ircode/protocols/Protocols.h"

namespace {

CProtocolSet& Set()
{
    static CProtocolSet s_set;
    return s_set;
}

} // namespace

const CProtocolSet& CommandProtocols() { return Set(); }

bool LoadCommandProtocols(const CGlobalOptions& global, std::string& error)
{
    for (const std::string& path : global.protocolFiles)
        if (!Set().AddFile(path, error)) return false;
    return true;
}
