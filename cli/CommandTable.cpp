// The table of commands and the global options. A command is its row here
// (a declaration and a line in the table) and one file cli/Cmd<Name>.cpp
// that defines the row: its description, options and run.
#include <algorithm>

#include "cli/Command.h"

extern const CCommand g_cmdDetect;
extern const CCommand g_cmdLearn;
extern const CCommand g_cmdMonitor;
extern const CCommand g_cmdMqtt;
extern const CCommand g_cmdSend;
extern const CCommand g_cmdStop;
extern const CCommand g_cmdUpgrade;
extern const CCommand g_cmdPrefs;
extern const CCommand g_cmdSim;
extern const CCommand g_cmdDemo;
extern const CCommand g_cmdConvert;
extern const CCommand g_cmdShow;
extern const CCommand g_cmdRecord;
extern const CCommand g_cmdAnalyze;
extern const CCommand g_cmdDecode;
extern const CCommand g_cmdEncode;
extern const CCommand g_cmdProtocols;
extern const CCommand g_cmdDb;
extern const CCommand g_cmdIdentify;
extern const CCommand g_cmdServe;

namespace {

// One row a line, in the order the overview lists them.
// clang-format off
const CCommand* const kCommands[] = {
    &g_cmdDetect,
    &g_cmdLearn,
    &g_cmdMonitor,
    &g_cmdMqtt,
    &g_cmdSend,
    &g_cmdStop,
    &g_cmdUpgrade,
    &g_cmdPrefs,
    &g_cmdSim,
    &g_cmdDemo,
    &g_cmdConvert,
    &g_cmdShow,
    &g_cmdRecord,
    &g_cmdAnalyze,
    &g_cmdDecode,
    &g_cmdEncode,
    &g_cmdProtocols,
    &g_cmdDb,
    &g_cmdIdentify,
    &g_cmdServe,
};
// clang-format on

constexpr COptionSpec kGlobalOptions[] = {
    {"port", 'p', EArgKind::Port, "N|PATH",
     "the learner's port: a COM number (3 or COM3; port N is the path\n"
     "in $IRLEARNER_COM<N>, else /dev/ttyS<N-1>) or a device path\n"
     "(/dev/ttyUSB0, /dev/pts/7). Default: the profile's ComPort."},
    {"profile", 0, EArgKind::File, "FILE",
     "the settings file (default $IRLEARNER_PROFILE, else\n"
     "$XDG_CONFIG_HOME/irlearner/irlearner.ini)"},
    {"trace", 0, EArgKind::File, "FILE", "write every byte on the serial line to FILE (- for stderr)"},
    {"protocols", 0, EArgKind::File, "FILE",
     "add the protocols defined in FILE (NAME = IRP, one a line) to the\n"
     "shipped ones; a name already known is replaced. May be repeated."},
    {"quiet", 'q', EArgKind::None, nullptr, "no progress or notes on standard error"},
    {"help", 'h', EArgKind::None, nullptr, "show this help, or a command's with COMMAND --help"},
    {"version", 'V', EArgKind::None, nullptr, "print the version"},
};

} // namespace

std::span<const CCommand* const> Commands() { return kCommands; }

const CCommand* FindCommand(const std::string& name)
{
    const auto found = std::find_if(std::begin(kCommands), std::end(kCommands),
                                    [&](const CCommand* command) { return name == command->pszName; });
    return found == std::end(kCommands) ? nullptr : *found;
}

std::span<const COptionSpec> GlobalOptionSpecs() { return kGlobalOptions; }
