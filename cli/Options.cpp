#include "cli/Options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>

namespace {

struct CCommandHelp {
    const char* pszName;
    const char* pszSummary;
    const char* pszHelp;
};

constexpr const char* kOverview =
    "usage: irlearner [--port N|PATH] [--profile FILE] [--trace FILE] [--quiet] COMMAND [options]\n"
    "\n"
    "Works with a serial infrared learner: detects it, learns remote-control codes,\n"
    "sends them back and upgrades its firmware. `irlearner sim` and `irlearner demo`\n"
    "run a simulated learner on a pseudo-terminal, so no hardware is needed to try it.\n"
    "\n"
    "commands:\n";

constexpr const char* kGlobalHelp =
    "\n"
    "global options:\n"
    "  --port N|PATH    the learner's port: a COM number (3 or COM3; port N is the path\n"
    "                   in $IRLEARNER_COM<N>, else /dev/ttyS<N-1>) or a device path\n"
    "                   (/dev/ttyUSB0, /dev/pts/7). Default: the profile's ComPort.\n"
    "  --profile FILE   the settings file (default $IRLEARNER_PROFILE, else\n"
    "                   $XDG_CONFIG_HOME/irlearner/irlearner.ini)\n"
    "  --trace FILE     write every byte on the serial line to FILE (- for stderr)\n"
    "  --quiet          no progress or notes on standard error\n"
    "  --version        print the version\n"
    "\n"
    "exit codes: 0 success, 1 the learner reported a failure (its status text on\n"
    "standard error), 2 usage, 130 cancelled.\n"
    "Run `irlearner COMMAND --help` for a command's options.\n";

constexpr CCommandHelp kCommands[] = {
    {"detect", "open the port, print the hardware type and the version lines",
     "usage: irlearner [--port N|PATH] detect\n"
     "\n"
     "Opens the port, finds out which learner answers (type 1 or type 2) and prints\n"
     "its type and version lines.\n"
     "\n"
     "example:\n"
     "  irlearner --port /dev/ttyUSB0 detect\n"},
    {"learn", "learn a code from a remote control",
     "usage: irlearner [--port N|PATH] learn [--no-repeat] [--continuous|--single]\n"
     "                 [--format text|json|pronto] [--output FILE] [--plot FILE.svg]\n"
     "\n"
     "Arms the learner and waits for a signal: aim the remote at the learner and\n"
     "press a key (hold it for a repeating code). Ctrl-C cancels (exit 130).\n"
     "\n"
     "  --no-repeat      take the whole capture as one frame sent once\n"
     "  --continuous     a code without repeat is stored as continuous (no question)\n"
     "  --single         a code without repeat is stored as sent once (no question)\n"
     "                   Without either, the learner's question is asked in the\n"
     "                   terminal; with no terminal the code is stored as continuous.\n"
     "  --format F       text (default when the output is a terminal), json, or\n"
     "                   pronto (the Pronto hex line alone; default otherwise)\n"
     "  --output FILE    write the result to FILE instead of standard output\n"
     "  --plot FILE.svg  draw the learned signal as an SVG picture\n"
     "\n"
     "example:\n"
     "  irlearner learn --format json --plot power.svg > power.json\n"},
    {"send", "send a Pronto hex code until Enter, Ctrl-C or --seconds",
     "usage: irlearner [--port N|PATH] send FILE|- [--frame-byte N] [--seconds S]\n"
     "\n"
     "Reads a Pronto hex code (learned 0000 or unmodulated 0100 format) from FILE or\n"
     "standard input (-), turns it into the learner's timing table and sends it\n"
     "continuously until Enter is pressed, Ctrl-C, or S seconds have passed.\n"
     "A code with more than 15 distinct durations has its near-equal durations\n"
     "grouped the way the learner groups a capture.\n"
     "\n"
     "  --frame-byte N   the frame byte the learner sends with the code (0-255, default 0)\n"
     "  --seconds S      stop after S seconds\n"
     "\n"
     "example:\n"
     "  irlearner send power.hex --seconds 2\n"},
    {"upgrade", "replace the learner's firmware from an S-record file",
     "usage: irlearner [--port N|PATH] upgrade FIRMWARE\n"
     "\n"
     "Uploads a Motorola S-record file (lines ended by CR LF) to a type-2 learner,\n"
     "with a progress bar, and prints the learner's verdict and its new version.\n"
     "\n"
     "example:\n"
     "  irlearner --port 3 upgrade learner-2.1.s19\n"},
    {"prefs", "show, set or reset the stored preferences",
     "usage: irlearner [--profile FILE] prefs [show | set KEY=VALUE... | reset]\n"
     "\n"
     "The four preferences kept in the profile, section [IR Learner]:\n"
     "  SampleRate          1, 2 or 3 (the learner's sample clock: 62.5, 125 or 500 ns)\n"
     "  SignalOptimization  0 groups near-equal durations (on), 1 keeps them as measured\n"
     "  SampleLength        1 to 255, sent to the learner before a capture (default 2)\n"
     "  ComPort             the port number used when --port is not given (0: none)\n"
     "`reset` stores the learner's defaults (optimisation on).\n"
     "\n"
     "example:\n"
     "  irlearner prefs set ComPort=3 SignalOptimization=0\n"},
    {"sim", "run a simulated learner on a new pseudo-terminal",
     "usage: irlearner sim [--type 1|2] [--signal NAME|FILE] [--press-after SECONDS]\n"
     "\n"
     "Runs the learner model on a new pseudo-terminal in real time and prints its\n"
     "path on the first line of standard output; talk to it from another terminal\n"
     "with `irlearner --port PATH ...`. While armed it \"presses the key\" of the\n"
     "signal after --press-after seconds, or when Enter is pressed here. It reports\n"
     "what the device does (armed, captured, sending, stopped) as it happens.\n"
     "Ctrl-C ends it.\n"
     "\n"
     "  --type T         1 or 2 (default 2)\n"
     "  --signal S       a built-in signal (nec, nec-single, rc5, sony12, unmodulated,\n"
     "                   long, many-durations; default nec) or a file: an optional\n"
     "                   line \"carrier=<Hz> duty=<0..1>\", then durations in us\n"
     "  --press-after S  press the key S seconds after each arming\n"
     "\n"
     "example:\n"
     "  irlearner sim --signal rc5 --press-after 1\n"},
    {"demo", "the whole job once against the built-in simulated learner",
     "usage: irlearner demo\n"
     "\n"
     "Starts a simulated type-2 learner on a pseudo-terminal, detects it, reads its\n"
     "version, learns a held NEC key, prints the result and its Pronto hex, writes\n"
     "demo.svg in the current directory, sends the code back and stops it.\n"},
};

} // namespace

bool ParseOptions(const CArgs& args, std::initializer_list<COptionSpec> specs, COptions& options, std::string& error)
{
    bool onlyPositional = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (onlyPositional || arg == "-" || arg.size() < 2 || arg[0] != '-') {
            options.positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            onlyPositional = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            options.bHelp = true;
            continue;
        }
        if (arg.rfind("--", 0) != 0) {
            error = "unknown option " + arg;
            return false;
        }
        std::string name = arg.substr(2), value;
        const size_t equals = name.find('=');
        const bool inlineValue = equals != std::string::npos;
        if (inlineValue) {
            value = name.substr(equals + 1);
            name.resize(equals);
        }
        const COptionSpec* option = nullptr;
        for (const COptionSpec& s : specs)
            if (name == s.pszName) option = &s;
        if (!option) {
            error = "unknown option --" + name;
            return false;
        }
        if (option->bTakesValue && !inlineValue) {
            if (i + 1 >= args.size()) {
                error = "--" + name + " needs a value";
                return false;
            }
            value = args[++i];
        } else if (!option->bTakesValue && inlineValue) {
            error = "--" + name + " takes no value";
            return false;
        }
        options.values[name] = value;
    }
    return true;
}

bool ReadCommandOptions(const char* command, const CArgs& args, std::initializer_list<COptionSpec> specs,
                        size_t maxPositional, COptions& options, int& exitCode)
{
    std::string error;
    if (!ParseOptions(args, specs, options, error)) {
        exitCode = UsageError(command, error);
        return false;
    }
    if (options.bHelp) {
        std::fputs(CommandHelp(command).c_str(), stdout);
        exitCode = kExitOk;
        return false;
    }
    if (options.positional.size() > maxPositional) {
        exitCode = UsageError(command, "unexpected argument '" + options.positional[maxPositional] + "'");
        return false;
    }
    return true;
}

bool ParseCommandLine(int argc, char** argv, CCommandLine& line, std::string& error)
{
    int i = 1;
    for (; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.empty() || arg[0] != '-') break;
        std::string value;
        const size_t equals = arg.find('=');
        const bool inlineValue = equals != std::string::npos && arg.rfind("--", 0) == 0;
        if (inlineValue) {
            value = arg.substr(equals + 1);
            arg.resize(equals);
        }
        auto takeValue = [&](std::string& into) {
            if (inlineValue) {
                into = value;
                return true;
            }
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            into = argv[++i];
            return true;
        };
        if (arg == "--port") {
            if (!takeValue(line.global.strPort)) return false;
        } else if (arg == "--profile") {
            if (!takeValue(line.global.strProfile)) return false;
        } else if (arg == "--trace") {
            if (!takeValue(line.global.strTrace)) return false;
        } else if (arg == "--quiet" || arg == "-q") {
            line.global.bQuiet = true;
        } else if (arg == "--help" || arg == "-h") {
            line.bHelp = true;
        } else if (arg == "--version") {
            line.bVersion = true;
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }
    if (i < argc) line.strCommand = argv[i++];
    for (; i < argc; ++i) line.args.push_back(argv[i]);
    return true;
}

bool IsCommand(const std::string& command)
{
    for (const CCommandHelp& help : kCommands)
        if (command == help.pszName) return true;
    return false;
}

std::string CommandHelp(const std::string& command)
{
    for (const CCommandHelp& help : kCommands)
        if (command == help.pszName) return help.pszHelp;
    std::string text = kOverview;
    for (const CCommandHelp& help : kCommands) {
        char line[128];
        std::snprintf(line, sizeof line, "  %-9s %s\n", help.pszName, help.pszSummary);
        text += line;
    }
    return text + kGlobalHelp;
}

bool ParseWhole(const std::string& text, long low, long high, long& value)
{
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < low || parsed > high) return false;
    value = parsed;
    return true;
}

bool ParseSeconds(const std::string& text, double& seconds)
{
    if (text.empty()) return false;
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !std::isfinite(parsed) || parsed < 0 || parsed > 86400.0 * 365) return false;
    seconds = parsed;
    return true;
}
