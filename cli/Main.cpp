// irlearner: the global options, the command's own options read through its
// row of the command table, one interrupt handler for the run, the exit code.
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "cli/Docs.h"
#include "cli/Help.h"
#include "cli/Interrupt.h"
#include "cli/Options.h"
#include "cli/OutputFile.h"
#include "platform/Profile.h"
#include "platform/SerialPort.h"

namespace {

constexpr const char* kVersion = "irlearner " IRLEARNER_VERSION;
std::string s_strProfileOption; // --profile as given, for the commands a message quotes

int PrintVersion()
{
    std::printf("%s\n", kVersion);
    return kExitOk;
}

// The trace goes only to a regular file or to standard error; standard
// error's own name is taken as itself rather than as the link it is.
std::string TraceTarget(const std::string& path) { return path == "/dev/stderr" ? "-" : path; }

std::string TraceName(const CGlobalOptions& global) { return global.strTrace.empty() ? "IRLEARNER_TRACE" : "--trace"; }

std::string TracePath(const CGlobalOptions& global)
{
    if (!global.strTrace.empty()) return global.strTrace;
    const char* env = std::getenv("IRLEARNER_TRACE");
    return env ? env : "";
}

int RunCommand(const CCommand& command, CCommandLine& line)
{
    COptions options;
    std::string error;
    if (!line.bHelp && !ParseCommandOptions(command, line, options, error)) return UsageError(command.pszName, error);
    if (line.bVersion) return PrintVersion();
    if (options.bHelp || line.bHelp) {
        std::fputs(CommandHelp(command).c_str(), stdout);
        return kExitOk;
    }
    if (options.positional.size() > command.nMaxPositional)
        return UsageError(command.pszName, "unexpected argument '" + options.positional[command.nMaxPositional] + "'");
    // A trace that cannot be written is refused before anything is opened.
    if (!line.global.strTrace.empty()) SetSerialTrace(TraceTarget(line.global.strTrace));
    if (const std::string why = SerialTraceError(); !why.empty())
        return UsageError(command.pszName,
                          TraceName(line.global) + ": cannot write " + TracePath(line.global) + ": " + why);
    if (!LoadCommandProtocols(line.global, error)) {
        PrintError(error); // a file missing or malformed, as for every other file
        return kExitFailure;
    }
    if (!line.global.strProfile.empty()) Profile::SetPath(line.global.strProfile);
    s_strProfileOption = line.global.strProfile;
    // One handler for the whole run: whatever the command waits on sees the
    // interrupt, and it ends the run as cancelled unless the command went on
    // to commit its result (then nothing was cancelled: the file is new).
    CInterrupt interrupt;
    const int exitCode = command.pfnRun(line.global, options);
    const bool finished = exitCode == kExitOk && CInterrupt::Committed();
    const int result = CInterrupt::Requested() && exitCode != kExitUsage && !finished ? kExitCancelled : exitCode;
    // A trace asked for and lost (a full disk) is a failure of the run, which
    // a person debugging a silent learner would otherwise not learn of.
    if (const std::string why = SerialTraceError(); !why.empty()) {
        PrintError(TraceName(line.global) + ": the trace in " + TracePath(line.global) + " is incomplete: " + why);
        if (result == kExitOk) return kExitFailure;
    }
    return result;
}

} // namespace

std::string PrefsCommand(const std::string& words)
{
    if (s_strProfileOption.empty()) return "irlearner prefs " + words;
    // Quoted for the shell where the path holds more than a path's plain characters.
    std::string path = s_strProfileOption;
    if (path.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_./+-=:,@%") !=
            std::string::npos ||
        path[0] == '-') {
        std::string quoted = "'";
        for (char ch : path) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
        path = quoted + "'";
    }
    return "irlearner --profile " + path + " prefs " + words;
}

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
    if (argc == 2 && PrintGeneratedDocument(argv[1])) return kExitOk;
    CCommandLine line;
    std::string error;
    if (!ParseCommandLine(argc, argv, line, error)) return UsageError("", error);
    if (line.bVersion) return PrintVersion();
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
