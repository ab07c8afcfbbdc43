// End-to-end fixture of the command: the built irlearner run with a profile
// of its own in a temporary folder, against `irlearner sim` on a real
// pseudo-terminal; and a small reader of the learn command's JSON.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/cli/ChildProcess.h"
#include "tests/platform/TempProfile.h"

// `irlearner sim` in the background, its pty path read from its first line.
class CSimProcess {
public:
    explicit CSimProcess(const std::vector<std::string>& args);
    ~CSimProcess();
    bool IsRunning() const { return !m_strPath.empty(); }
    const std::string& Path() const { return m_strPath; }
    // Waits for a line of the simulator's report, from a point of it on.
    bool WaitFor(const std::string& text, int timeoutMs = 10000, size_t from = 0)
    {
        return m_child.WaitForOut(text, timeoutMs, from);
    }
    const std::string& Report() const { return m_child.Out(); }
    void PressKey() { m_child.Write("\n"); }
    // Presses the named signal's key (a built-in signal, FILE or FILE:KEY).
    void Press(const std::string& signal) { m_child.Write(signal + "\n"); }

private:
    CChildProcess m_child;
    std::string m_strPath;
};

class CCliTest : public ::testing::Test {
protected:
    CCliTest();
    std::string Cli() const { return IRLEARNER_CLI_PATH; }
    std::string ProfilePath() const { return m_dir.File("profile.ini"); }
    const CTempDir& Dir() const { return m_dir; }
    // irlearner with the test's profile and the given arguments.
    std::vector<std::string> Command(const std::vector<std::string>& args) const;
    CChildOptions Options(const std::string& input = "") const;
    CChildResult Run(const std::vector<std::string>& args, const std::string& input = "", int timeoutMs = 30000);
    // A simulator of the type with the signal, pressing after the delay.
    std::unique_ptr<CSimProcess> StartSim(int type, const std::string& signal, const char* pressAfter = "0.2");

private:
    CTempDir m_dir;
};

// The values of a flat JSON object as text: numbers as written, strings
// without quotes, arrays as their numbers.
class CJsonObject {
public:
    explicit CJsonObject(const std::string& text);
    bool Has(const std::string& key) const;
    long Number(const std::string& key) const;
    std::string String(const std::string& key) const;
    std::vector<long> Array(const std::string& key) const;
    std::vector<std::string> Keys() const { return m_keys; }

private:
    std::string Raw(const std::string& key) const;
    std::string m_strText;
    std::vector<std::string> m_keys;
};
