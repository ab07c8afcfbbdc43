// The toggle state file: "CODE<TAB>VALUE" lines, rewritten whole through a
// temporary file and a rename so that a crash leaves the old file.
#include "cli/ToggleState.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sys/stat.h>

#include "cli/OutputFile.h"

namespace {

constexpr size_t kMaxStateBytes = 1 << 20;
constexpr size_t kMaxCodes = 1000; // the oldest go when more are kept

std::map<std::string, long long> ReadState(const std::string& path)
{
    std::map<std::string, long long> state;
    std::ifstream in(path);
    std::string line;
    size_t bytes = 0;
    while (std::getline(in, line) && (bytes += line.size()) < kMaxStateBytes) {
        const size_t tab = line.rfind('\t');
        if (tab == std::string::npos || tab == 0) continue;
        char* end = nullptr;
        const long long value = std::strtoll(line.c_str() + tab + 1, &end, 10);
        if (*end == '\0' && end != line.c_str() + tab + 1) state[line.substr(0, tab)] = value;
    }
    return state;
}

bool MakeDirectories(const std::string& path, std::string& error)
{
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = part + ": " + std::strerror(errno);
            return false;
        }
        if (slash == std::string::npos) return true;
    }
}

} // namespace

std::string ToggleStatePath()
{
    // A relative XDG_STATE_HOME is to be ignored, as the base directory rules say.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/')
        return std::string(state) + "/irlearner/toggles";
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return std::string(home) + "/.local/state/irlearner/toggles";
    return {};
}

long long LastToggle(const std::string& code, long long fallback)
{
    const std::string path = ToggleStatePath();
    if (path.empty()) return fallback;
    const auto state = ReadState(path);
    const auto it = state.find(code);
    return it == state.end() ? fallback : it->second;
}

bool StoreToggle(const std::string& code, long long value, std::string& error)
{
    const std::string path = ToggleStatePath();
    if (path.empty()) {
        error = "neither XDG_STATE_HOME nor HOME is an absolute path";
        return false;
    }
    if (!MakeDirectories(path.substr(0, path.rfind('/')), error)) return false;
    auto state = ReadState(path);
    state[code] = value;
    while (state.size() > kMaxCodes) state.erase(state.begin());
    std::string text;
    for (const auto& [name, toggle] : state)
        if (name.find('\n') == std::string::npos) text += name + "\t" + std::to_string(toggle) + "\n";
    return WriteResult(path, text, error);
}
