// irlearner: the global options, the dispatch to a command, the exit code.
#include <cstdio>
#include <cstring>

#include "cli/Cli.h"
#include "cli/Options.h"
#include "platform/Profile.h"
#include "platform/SerialPort.h"

namespace {

constexpr const char* kVersion = "irlearner 0.1";

struct CCommandEntry {
    const char* pszName;
    int (*pfnRun)(const CGlobalOptions&, const CArgs&);
};

constexpr CCommandEntry kEntries[] = {
    {"detect", RunDetect}, {"learn", RunLearn}, {"send", RunSend}, {"upgrade", RunUpgrade},
    {"prefs", RunPrefs},   {"sim", RunSim},     {"demo", RunDemo},
};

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
        std::fputs(CommandHelp(line.args.empty() ? "" : line.args[0]).c_str(), stdout);
        return kExitOk;
    }
    if (line.strCommand.empty()) {
        std::fputs(CommandHelp("").c_str(), line.bHelp ? stdout : stderr);
        return line.bHelp ? kExitOk : kExitUsage;
    }
    if (!IsCommand(line.strCommand)) return UsageError("", "unknown command '" + line.strCommand + "'");
    if (line.bHelp) {
        std::fputs(CommandHelp(line.strCommand).c_str(), stdout);
        return kExitOk;
    }
    if (!line.global.strProfile.empty()) Profile::SetPath(line.global.strProfile);
    if (!line.global.strTrace.empty()) SetSerialTrace(line.global.strTrace);
    for (const CCommandEntry& entry : kEntries)
        if (line.strCommand == entry.pszName) return entry.pfnRun(line.global, line.args);
    return kExitUsage;
}
