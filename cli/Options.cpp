#include "cli/Options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

const COptionSpec* FindLong(std::span<const COptionSpec> rows, const std::string& name)
{
    for (const COptionSpec& row : rows)
        if (name == row.pszName) return &row;
    return nullptr;
}

const COptionSpec* FindShort(std::span<const COptionSpec> rows, char letter)
{
    for (const COptionSpec& row : rows)
        if (row.chShort != 0 && letter == row.chShort) return &row;
    return nullptr;
}

// One option word at args[i] (and its value, which may be the next word);
// false with the error when it is not one of the rows or lacks its value.
bool ReadOption(const CArgs& args, size_t& i, std::span<const COptionSpec> rows, const COptionSpec*& option,
                std::string& value, std::string& error)
{
    const std::string& arg = args[i];
    std::string shown = arg;
    bool inlineValue = false;
    if (arg.rfind("--", 0) == 0) {
        std::string name = arg.substr(2);
        const size_t equals = name.find('=');
        inlineValue = equals != std::string::npos;
        if (inlineValue) {
            value = name.substr(equals + 1);
            name.resize(equals);
        }
        shown = "--" + name;
        option = FindLong(rows, name);
    } else {
        option = arg.size() == 2 ? FindShort(rows, arg[1]) : nullptr;
    }
    if (!option) {
        error = "unknown option " + shown;
        return false;
    }
    if (option->TakesValue() && !inlineValue) {
        if (i + 1 >= args.size()) {
            error = shown + " needs a value";
            return false;
        }
        value = args[++i];
    } else if (!option->TakesValue() && inlineValue) {
        error = shown + " takes no value";
        return false;
    }
    return true;
}

// A global option's value into the command line.
void ApplyGlobalOption(const std::string& name, const std::string& value, CCommandLine& line)
{
    if (name == "port")
        line.global.strPort = value;
    else if (name == "profile")
        line.global.strProfile = value;
    else if (name == "trace")
        line.global.strTrace = value;
    else if (name == "quiet")
        line.global.bQuiet = true;
    else if (name == "protocols")
        line.global.protocolFiles.push_back(value);
    else if (name == "help")
        line.bHelp = true;
    else if (name == "version")
        line.bVersion = true;
}

} // namespace

bool ParseOptions(const CArgs& args, std::span<const COptionSpec> rows, COptions& options, std::string& error)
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
        const COptionSpec* option = nullptr;
        std::string value;
        if (!ReadOption(args, i, rows, option, value, error)) return false;
        options.values[option->pszName] = value;
    }
    return true;
}

bool ParseCommandLine(int argc, char** argv, CCommandLine& line, std::string& error)
{
    const CArgs args(argv + 1, argv + argc);
    size_t i = 0;
    for (; i < args.size() && !args[i].empty() && args[i][0] == '-'; ++i) {
        const COptionSpec* option = nullptr;
        std::string value;
        if (!ReadOption(args, i, GlobalOptionSpecs(), option, value, error)) return false;
        ApplyGlobalOption(option->pszName, value, line);
    }
    if (i < args.size()) line.strCommand = args[i++];
    line.args.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
    return true;
}

bool ParseCommandOptions(const CCommand& command, CCommandLine& line, COptions& options, std::string& error)
{
    // The command's own rows come first, so that one of its options may
    // shadow a global one of the same name.
    std::vector<COptionSpec> rows(command.options.begin(), command.options.end());
    for (const COptionSpec& global : GlobalOptionSpecs())
        if (global.pszName != std::string("help")) rows.push_back(global);
    if (!ParseOptions(line.args, rows, options, error)) return false;
    for (const COptionSpec& global : GlobalOptionSpecs()) {
        bool own = false;
        for (const COptionSpec& row : command.options) own = own || global.pszName == std::string(row.pszName);
        if (own || !options.Has(global.pszName)) continue;
        ApplyGlobalOption(global.pszName, options.Get(global.pszName), line);
        options.values.erase(global.pszName);
    }
    return true;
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
