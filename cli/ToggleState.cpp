// The toggle state file: "CODE<TAB>VALUE" lines, the least recently sent
// first, rewritten whole through a temporary file and a rename so that a
// crash leaves the old file.
#include "cli/ToggleState.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "cli/OutputFile.h"
#include "cli/core/UserDirs.h"

namespace {

constexpr size_t kMaxStateBytes = 1 << 20;
constexpr size_t kMaxCodes = 1000; // the least recently sent go when more are kept

// The codes in the order they were last sent, the oldest first.
using CToggles = std::vector<std::pair<std::string, long long>>;

// The file's text, when it is a regular file of a sane size.
std::string ReadStateText(const std::string& path)
{
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return text;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        char buffer[4096];
        for (ssize_t n; text.size() < kMaxStateBytes && (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            text.append(buffer, size_t(n));
        }
    }
    ::close(fd);
    return text;
}

CToggles ReadState(const std::string& path)
{
    CToggles state;
    std::istringstream in(ReadStateText(path));
    std::string line;
    while (std::getline(in, line)) {
        const size_t tab = line.rfind('\t');
        if (tab == std::string::npos || tab == 0) continue;
        char* end = nullptr;
        const long long value = std::strtoll(line.c_str() + tab + 1, &end, 10);
        if (*end != '\0' || end == line.c_str() + tab + 1) continue;
        const std::string code = line.substr(0, tab);
        std::erase_if(state, [&](const auto& entry) { return entry.first == code; });
        state.emplace_back(code, value);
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

std::string ToggleStatePath() { return UserFile(EUserDir::State, "toggles"); }

long long LastToggle(const std::string& code, long long fallback)
{
    const std::string path = ToggleStatePath();
    if (path.empty()) return fallback;
    const CToggles state = ReadState(path);
    const auto it = std::find_if(state.begin(), state.end(), [&](const auto& entry) { return entry.first == code; });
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
    CToggles state = ReadState(path);
    std::erase_if(state, [&](const auto& entry) { return entry.first == code; });
    state.emplace_back(code, value); // the newest last: it is never the one evicted
    if (state.size() > kMaxCodes) state.erase(state.begin(), state.end() - kMaxCodes);
    std::string text;
    for (const auto& [name, toggle] : state)
        if (name.find('\n') == std::string::npos) text += name + "\t" + std::to_string(toggle) + "\n";
    return WriteResult(path, text, error);
}
