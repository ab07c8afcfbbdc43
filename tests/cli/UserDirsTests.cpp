// The user's folders: each base directory variable used when it is an
// absolute path, its default under $HOME otherwise, nothing without either.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "cli/core/UserDirs.h"

namespace {

// Sets (or unsets) one variable for the scope, and puts it back after.
class CScopedEnv {
public:
    // A null value unsets the variable, while an empty string sets it to empty. The rows below
    // need both, as the two reach UserFile as different environments.
    CScopedEnv(const char* name, const char* value) : m_name(name)
    {
        // The old text is copied before setenv or unsetenv runs, because either call may
        // invalidate the pointer that getenv gave.
        if (const char* old = std::getenv(name)) m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~CScopedEnv()
    {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }
    // A copy would put the variable back a second time, at a moment of its own.
    CScopedEnv(const CScopedEnv&) = delete;
    CScopedEnv& operator=(const CScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object. The string literals passed
    // here do.
    const char* m_name;
    // Empty means the variable was unset, which differs from holding an empty string. The
    // destructor restores each of the two as it was.
    std::optional<std::string> m_old;
};

} // namespace

TEST(UserDirs, EachBaseFromItsVariableOrHome)
{
    struct CRow {
        const char* name;
        EUserDir dir;
        const char* variable;
        const char* value; // nullptr: unset
        const char* home;  // nullptr: unset
        const char* file;
        const char* expected;
    };
    constexpr CRow kRows[] = {
        {"data from its variable", EUserDir::Data, "XDG_DATA_HOME", "/x/data", "/h", "codes.sqlite",
         "/x/data/irlearner/codes.sqlite"},
        {"data under home", EUserDir::Data, "XDG_DATA_HOME", nullptr, "/h", "remotes",
         "/h/.local/share/irlearner/remotes"},
        {"a relative base is ignored", EUserDir::Data, "XDG_DATA_HOME", "rel/data", "/h", "remotes",
         "/h/.local/share/irlearner/remotes"},
        {"an empty base is ignored", EUserDir::Config, "XDG_CONFIG_HOME", "", "/h", "protocols.irp",
         "/h/.config/irlearner/protocols.irp"},
        {"config from its variable", EUserDir::Config, "XDG_CONFIG_HOME", "/c", "/h", "protocols.irp",
         "/c/irlearner/protocols.irp"},
        {"state under home", EUserDir::State, "XDG_STATE_HOME", nullptr, "/h", "toggles",
         "/h/.local/state/irlearner/toggles"},
        {"the folder itself", EUserDir::State, "XDG_STATE_HOME", "/s", "/h", "", "/s/irlearner"},
        {"neither: nothing", EUserDir::Data, "XDG_DATA_HOME", nullptr, nullptr, "remotes", ""},
        {"a relative home: nothing", EUserDir::Data, "XDG_DATA_HOME", nullptr, "h", "remotes", ""},
    };
    for (const CRow& row : kRows) {
        SCOPED_TRACE(row.name);
        // Both guards must live until UserFile has been called. They go at the end of each pass,
        // HOME first, so no row sees the environment of the one before.
        const CScopedEnv variable(row.variable, row.value);
        const CScopedEnv home("HOME", row.home);
        // An empty expected path stands for no folder at all. An empty file name gives the folder
        // without a trailing slash, as in /s/irlearner.
        EXPECT_EQ(UserFile(row.dir, row.file), row.expected);
    }
}
