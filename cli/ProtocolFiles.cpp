// The command's protocol set: the shipped protocols and the user's
// --protocols files, loaded once before the command runs, after the
// user's protocol file.
#include <filesystem>

#include "cli/Cli.h"
#include "cli/ProtocolAdd.h"
#include "ircode/protocols/Protocols.h"

namespace {

ircode::CProtocolSet& Set()
{
    static ircode::CProtocolSet s_set;
    return s_set;
}

} // namespace

const ircode::CProtocolSet& CommandProtocols() { return Set(); }

bool LoadCommandProtocols(const CGlobalOptions& global, std::string& error)
{
    // The user's own protocols (protocols add) first, so that --protocols
    // files given on the command line have the last word.
    std::error_code ec;
    if (const std::string user = UserProtocolPath(); !user.empty() && std::filesystem::is_regular_file(user, ec))
        if (!Set().AddFile(user, error)) return false;
    for (const std::string& path : global.protocolFiles)
        if (!Set().AddFile(path, error)) return false;
    return true;
}
