#include "cli/Help.h"

namespace {

constexpr const char* kOverviewUsage = "[--port N|PATH] [--profile FILE] [--trace FILE] [--quiet] COMMAND [options]";
constexpr const char* kOverviewDescription =
    "Works with a serial infrared learner: detects it, learns remote-control codes,\n"
    "sends them back and upgrades its firmware. `irlearner sim` and `irlearner demo`\n"
    "run a simulated learner on a pseudo-terminal, so no hardware is needed to try it.\n";

constexpr const char* kExitCodes = "\n"
                                   "exit codes: 0 success, 1 any failure (the learner's status text, a port, a\n"
                                   "file), 2 any usage error, 130 cancelled (Ctrl-C, SIGTERM, SIGHUP).\n"
                                   "Run `irlearner COMMAND --help` for a command's options.\n";

constexpr std::size_t kLabelWidth = 20;
const std::string kHangingIndent(2 + kLabelWidth + 1, ' ');

// "  --name VALUE     first line", the further lines under the first.
std::string OptionLines(std::span<const COptionSpec> options)
{
    std::string text;
    for (const COptionSpec& option : options) {
        std::string label = option.chShort ? std::string("-") + option.chShort + ", --" : std::string("    --");
        label += option.pszName;
        if (option.pszValueName) label += std::string(" ") + option.pszValueName;
        text += "  " + label;
        text += label.size() < kLabelWidth ? std::string(kLabelWidth + 1 - label.size(), ' ') : "\n" + kHangingIndent;
        for (const char* at = option.pszHelp; *at; ++at) {
            text += *at;
            if (*at == '\n' && at[1]) text += kHangingIndent;
        }
        if (text.back() != '\n') text += '\n';
    }
    return text;
}

} // namespace

// A usage line that starts at the margin is another form of the command; an
// indented one goes on with the form before it.
std::string UsageLines(const char* usage)
{
    std::string text = "usage: irlearner ";
    for (const char* at = usage; *at; ++at) {
        text += *at;
        if (*at == '\n' && at[1] && at[1] != ' ') text += "   or: irlearner ";
    }
    return text + "\n";
}

std::string CommandHelp(const CCommand& command)
{
    std::string text = UsageLines(command.pszUsage) + command.pszDescription;
    if (!command.options.empty()) text += "\n" + OptionLines(command.options);
    text += command.pszNotes;
    if (*command.pszExample) text += std::string("\nexample:\n") + command.pszExample;
    return text;
}

std::string OverviewUsage() { return kOverviewUsage; }

std::string OverviewDescription() { return kOverviewDescription; }

std::string OverviewHelp()
{
    std::string text =
        std::string("usage: irlearner ") + kOverviewUsage + "\n\n" + kOverviewDescription + "\ncommands:\n";
    for (const CCommand* command : Commands()) {
        std::string name = command->pszName;
        name.resize(std::max<std::size_t>(name.size(), 9), ' ');
        text += "  " + name + " " + command->pszSummary + "\n";
    }
    return text + "\nglobal options (before or after the command):\n" + OptionLines(GlobalOptionSpecs()) + kExitCodes;
}
