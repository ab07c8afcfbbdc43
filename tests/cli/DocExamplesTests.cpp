// The examples of the README and the docs, read from the files themselves and
// run as a reader runs them: each `$ ` line of a fenced block is a command,
// the lines after it what it shows. A doc that changes is tested as it reads.
#include <gtest/gtest.h>

#include <cstdio>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "tests/cli/ChildProcess.h"
#include "tests/platform/TempProfile.h"

namespace {

struct CExample {
    std::string strCommand; // continuation lines kept, as the shell reads them
    std::vector<std::string> shown;
};

std::vector<CExample> ReadExamples(const std::string& path)
{
    std::ifstream in(path);
    std::vector<CExample> examples;
    bool fenced = false, open = false, continued = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("```", 0) == 0) {
            fenced = !fenced;
            open = continued = false;
        } else if (fenced && continued) {
            examples.back().strCommand += "\n" + line;
            continued = !line.empty() && line.back() == '\\';
        } else if (fenced && line.rfind("$ ", 0) == 0) {
            examples.push_back({line.substr(2), {}});
            open = true;
            continued = line.back() == '\\';
        } else if (fenced && open && !line.empty()) {
            examples.back().shown.push_back(line);
        }
    }
    return examples;
}

std::string Replaced(std::string text, const std::map<std::string, std::string>& names)
{
    for (const auto& [from, to] : names)
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    return text;
}

// What a shown line promises: the line, or its part before an ellipsis.
std::string Promised(const std::string& line)
{
    std::string text = line.substr(0, std::min(line.find("..."), line.find("\xe2\x80\xa6")));
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// The first pseudo-terminal path in a text.
std::string PtyPath(const std::string& text)
{
    std::smatch found;
    return std::regex_search(text, found, std::regex("/dev/pts/[0-9]+")) ? found.str() : "";
}

// A reader's folder: the checkout's build and test data where the docs say.
class CReaderFolder {
public:
    CReaderFolder()
    {
        std::filesystem::create_directory_symlink(IRLEARNER_BINARY_DIR, m_dir.File("build"));
        std::filesystem::create_directory_symlink(std::string(IRLEARNER_SOURCE_DIR) + "/tests", m_dir.File("tests"));
        // The firmware file the upgrade example names, as its maker ships it.
        std::ofstream(m_dir.File("learner-2.1.s19"), std::ios::binary)
            << "S00600004844521B\r\nS1130000285F245F2212226A000424290008237C2A\r\nS9030000FC\r\n";
    }
    CChildOptions Options() const
    {
        CChildOptions options;
        options.strCwd = m_dir.Path();
        options.env = {"PATH=" + std::string(IRLEARNER_BINARY_DIR) + ":" + std::getenv("PATH"),
                       "XDG_CONFIG_HOME=" + m_dir.File("config"), "XDG_STATE_HOME=" + m_dir.File("state"),
                       "IRLEARNER_PROFILE=" + m_dir.File("config/irlearner/irlearner.ini")};
        return options;
    }

private:
    CTempDir m_dir;
};

// The process's processor time so far, in clock ticks; -1 once it is gone.
long CpuTicks(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
}

// A job started with `&` has come up when it has stopped working for a while,
// as a reader waits for it before typing on.
void WaitSettled(pid_t pid)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (long last = CpuTicks(pid); std::chrono::steady_clock::now() < deadline;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const long now = CpuTicks(pid);
        if (now == last) return;
        last = now;
    }
}

struct CDocRow {
    const char* name;
    const char* pszFile;
    // The simulator in a terminal of its own, the other commands one by one
    // (the README's way); else one interactive shell that runs them all, its
    // jobs in the background (docs/lirc.md's way).
    bool bSimApart;
    const char* pszAnswers; // what the reader types to a command that asks (record's keep)
};

// A sanitizer build makes no LIRC plugin that Debian's lircd can load.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

constexpr CDocRow kDocs[] = {
    {"readme", "README.md", true, "k\nk\n"},
    {"lirc", "docs/lirc.md", false, ""},
};

void RunApart(const std::vector<CExample>& examples, const CDocRow& row)
{
    CReaderFolder folder;
    ASSERT_NE(examples.front().strCommand.find("irlearner sim"), std::string::npos)
        << "the first example starts the simulator";
    CChildProcess sim;
    CChildOptions simOptions = folder.Options();
    simOptions.bCloseInput = false;
    ASSERT_TRUE(sim.Start({"/bin/bash", "-c", "exec " + examples.front().strCommand}, simOptions));
    ASSERT_TRUE(sim.WaitForOut("\n", 10000));
    std::map<std::string, std::string> names{{examples.front().shown.at(0), PtyPath(sim.Out())}};
    for (const std::string& line : examples.front().shown) {
        const std::string promised = Replaced(Promised(line), names);
        EXPECT_TRUE(sim.WaitForOut(promised, 2000) || sim.Err().find(promised) != std::string::npos)
            << promised << "\n"
            << sim.Out() << sim.Err();
    }
    for (size_t i = 1; i < examples.size(); ++i) {
        const std::string command = Replaced(examples[i].strCommand, names);
        SCOPED_TRACE(command);
        CChildOptions options = folder.Options();
        options.strInput = row.pszAnswers;
        const CChildResult result = RunChild({"/bin/bash", "-c", command}, options, 60000);
        EXPECT_EQ(result.nExit, 0) << result.strOut << result.strErr;
        for (const std::string& line : examples[i].shown) {
            const std::string promised = Replaced(Promised(line), names);
            EXPECT_NE((result.strOut + result.strErr).find(promised), std::string::npos)
                << promised << "\n"
                << result.strOut << result.strErr;
        }
    }
    sim.Signal(SIGTERM);
    sim.Wait(5000);
}

void RunInOneShell(const std::vector<CExample>& examples)
{
    CReaderFolder folder;
    CChildOptions options = folder.Options();
    options.bInputPty = true; // its controlling terminal: the shell's jobs are in the foreground or not
    options.env.insert(options.env.end(), {"PS1=", "PS2="});
    CChildProcess shell;
    ASSERT_TRUE(shell.Start({"/bin/sh", "-c", "exec /bin/bash --norc --noprofile --noediting -i 2>&1"}, options));
    shell.Write("stty -echo\n");
    std::map<std::string, std::string> names;
    // The shell's jobs end with the test, on every path out of it.
    struct CJobs {
        std::vector<pid_t> pids;
        ~CJobs()
        {
            for (pid_t pid : pids) ::kill(pid, SIGTERM);
        }
    } started;
    std::vector<pid_t>& jobs = started.pids;
    for (const CExample& example : examples) {
        const std::string command = Replaced(example.strCommand, names);
        SCOPED_TRACE(command);
        const size_t from = shell.Out().size();
        const bool background = command.back() == '&';
        // The quotes split the marker, so that only its output matches.
        shell.Write(command + (background ? " echo \"@@\"\"PID $!\";" : ";") + " echo \"@@\"\"END $?\"\n");
        ASSERT_TRUE(shell.WaitForOut("@@END ", 60000, from)) << shell.Out().substr(from);
        const size_t end = shell.Out().find("@@END ", from);
        EXPECT_EQ(shell.Out().substr(end, 8), "@@END 0\n") << shell.Out().substr(from);
        if (background) {
            const size_t pid = shell.Out().find("@@PID ", from);
            ASSERT_NE(pid, std::string::npos);
            jobs.push_back(std::stoi(shell.Out().substr(pid + 6)));
            WaitSettled(jobs.back());
        }
        if (names.empty() && command.find("irlearner sim") != std::string::npos) {
            ASSERT_TRUE(shell.WaitForOut("/dev/pts/", 10000, from));
            names[example.shown.at(0)] = PtyPath(shell.Out().substr(from));
        }
        for (const std::string& line : example.shown) {
            const std::string promised = Replaced(Promised(line), names);
            if (!promised.empty()) {
                EXPECT_TRUE(shell.WaitForOut(promised, 10000, from)) << promised << "\n" << shell.Out().substr(from);
            }
        }
    }
    shell.Write("exit\n");
    shell.Wait(10000);
}

TEST(DocExamples, EveryExampleRunsAsWritten)
{
    for (const CDocRow& row : kDocs) {
        SCOPED_TRACE(row.name);
        if (!row.bSimApart && kSanitized) {
            std::fprintf(stderr, "%s: not run in a sanitizer build (its lircd cannot load the plugin)\n", row.pszFile);
            continue;
        }
        const std::vector<CExample> examples = ReadExamples(std::string(IRLEARNER_SOURCE_DIR) + "/" + row.pszFile);
        ASSERT_FALSE(examples.empty()) << row.pszFile << " has no examples";
        if (row.bSimApart)
            RunApart(examples, row);
        else
            RunInOneShell(examples);
    }
}

} // namespace
