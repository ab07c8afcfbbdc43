// irlearner: the global options, the command's own options read through its
// row of the command table, one interrupt handler for the run, the exit code.
#include <cstdio>
#include <optional>

#include "cli/Help.h"
#include "cli/Interrupt.h"
#include "cli/Options.h"
#include "platform/Profile.h"
#include "platform/SerialPort.h"

namespace {

constexpr const char* kVersion = "irlearner 0.1";

int RunCommand(const CCommand& command, const CCommandLine& line)
{
    COptions options;
    std::string error;
    if (!line.bHelp && !ParseOptions(line.args, command.options, options, error))
        return UsageError(command.pszName, error);
    if (options.bHelp || line.bHelp) {
        std::fputs(CommandHelp(command).c_str(), stdout);
        return kExitOk;
    }
    if (options.positional.size() > command.nMaxPositional)
        return UsageError(command.pszName, "unexpected argument '" + options.positional[command.nMaxPositional] + "'");
    if (!line.global.strProfile.empty()) Profile::SetPath(line.global.strProfile);
    if (!line.global.strTrace.empty()) SetSerialTrace(line.global.strTrace);
    std::optional<CInterrupt> interrupt;
    if (command.bCatchesInterrupt) interrupt.emplace();
    return command.pfnRun(line.global, options);
}

} // namespace

void PrintError(const std::string& text) { std::fprintf(stderr, "irlearner: %s\n", text.c_str()); }

void PrintNote(const CGlobalOptions& global, const std::string& text)
{
    if (!global.bQuiet) std::fprintf(stderr, "%s\n", text.c_str());
}

int UsageError(const std::string& command, const std::string& text)
{
    PrintError((command.empty() ? "" : command + ": ") + text);
    std::fprintf(stderr, "Run `irlearner %s--help` for usage.\n", command.empty() ? "" : (command + " ").c_str());
    return kExitUsage;
}

int main(int argc, char** argv)
{
    CCommandLine line;
    std::string error;
    if (!ParseCommandLine(argc, argv, line, error)) return UsageError("", error);
    if (line.bVersion) {
        std::printf("%s\n", kVersion);
        return kExitOk;
    }
    if (line.strCommand == "help") {
        const CCommand* command = line.args.empty() ? nullptr : FindCommand(line.args[0]);
        std::fputs((command ? CommandHelp(*command) : OverviewHelp()).c_str(), stdout);
        return kExitOk;
    }
    if (line.strCommand.empty()) {
        std::fputs(OverviewHelp().c_str(), line.bHelp ? stdout : stderr);
        return line.bHelp ? kExitOk : kExitUsage;
    }
    const CCommand* command = FindCommand(line.strCommand);
    if (!command) return UsageError("", "unknown command '" + line.strCommand + "'");
    return RunCommand(*command, line);
}
