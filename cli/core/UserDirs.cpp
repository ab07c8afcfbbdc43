#include "cli/core/UserDirs.h"

#include <cstdlib>

namespace {

struct CUserDirRow {
    EUserDir dir;
    const char* variable;
    const char* underHome; // its default below $HOME
};

constexpr CUserDirRow kUserDirs[] = {
    {EUserDir::Data, "XDG_DATA_HOME", "/.local/share"},
    {EUserDir::Config, "XDG_CONFIG_HOME", "/.config"},
    {EUserDir::State, "XDG_STATE_HOME", "/.local/state"},
};

} // namespace

std::string UserFile(EUserDir dir, const std::string& name)
{
    for (const CUserDirRow& row : kUserDirs) {
        if (row.dir != dir) continue;
        std::string base;
        if (const char* value = std::getenv(row.variable); value && value[0] == '/')
            base = value;
        else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
            base = std::string(home) + row.underHome;
        else
            return {};
        return base + "/irlearner" + (name.empty() ? "" : "/" + name);
    }
    return {};
}
