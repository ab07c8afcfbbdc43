// Saving a user protocol: the name and IRP checked, the definition appended
// to the file, which is replaced whole so that a crash leaves it as it was.
#include "cli/ProtocolAdd.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/FileCommit.h"
#include "cli/IrpArgument.h"
#include "cli/core/UserDirs.h"
#include "ircode/protocols/ProtocolFile.h"

using namespace ircode;

std::string UserProtocolPath() { return UserFile(EUserDir::Config, "protocols.irp"); }

int RunProtocolsAdd(const COptions& options)
{
    if (options.positional.size() != 3) return UsageError("protocols", "add takes a NAME and an IRP");
    const std::string& name = options.positional[1];
    const std::string& irp = options.positional[2];
    if (!IsProtocolName(name))
        return UsageError("protocols",
                          "'" + name + "' is not a protocol name: letters, digits, spaces and _ - . + & ( ) { }");
    // One line of the file: a line break would start a definition or a fact of its own.
    for (char c : irp)
        if (static_cast<unsigned char>(c) < ' ') return UsageError("protocols", "the IRP holds a control character");
    std::string error;
    CProtocolSet probe;
    if (!CheckIrpArgument(irp, {}, false, error) || !ProtocolsWithIrp(name, irp, probe, error))
        return UsageError("protocols", "add: " + error);
    const std::string path = options.Has("file") ? options.Get("file") : UserProtocolPath();
    if (path.empty()) return UsageError("protocols", "add: no --file, and neither XDG_CONFIG_HOME nor HOME is set");
    std::string text;
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        std::ifstream in(path);
        if (!in) {
            PrintError(path + ": cannot be read: " + std::strerror(errno));
            return kExitFailure;
        }
        std::stringstream whole;
        whole << in.rdbuf();
        text = whole.str();
        std::vector<CProtocolLine> lines;
        if (!SplitProtocolText(text, path, lines, error)) {
            PrintError(error);
            return kExitFailure;
        }
        for (const CProtocolLine& line : lines)
            if (line.strName == name) {
                PrintError(path + ": " + name + " is defined there already; edit the file to change it");
                return kExitFailure;
            }
        if (!text.empty() && text.back() != '\n') text += '\n';
    } else {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        text = "# irlearner user protocols: NAME = IRP, loaded by every command\n";
    }
    text += name + " = " + irp + "\n";
    if (const int failed = CommitFile(path, text)) {
        PrintError(path + ": cannot be written: " + std::strerror(failed));
        return kExitFailure;
    }
    std::printf("%s added to %s\n", name.c_str(), path.c_str());
    return kExitOk;
}
