#include "tests/cli/CliFixture.h"

#include <csignal>
#include <cstdlib>
#include <sstream>

CSimProcess::CSimProcess(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{IRLEARNER_CLI_PATH, "--quiet", "sim"};
    argv.insert(argv.end(), args.begin(), args.end());
    CChildOptions options;
    options.bCloseInput = false; // Enter presses the key
    if (!m_child.Start(argv, options) || !m_child.WaitForOut("\n", 10000)) return;
    m_strPath = m_child.Out().substr(0, m_child.Out().find('\n'));
}

CSimProcess::~CSimProcess()
{
    m_child.Signal(SIGTERM);
    m_child.Wait(5000);
}

CCliTest::CCliTest()
{
    if (std::string(IRLEARNER_CLI_PATH).empty()) ADD_FAILURE() << "the irlearner command was not built";
}

std::vector<std::string> CCliTest::Command(const std::vector<std::string>& args) const
{
    std::vector<std::string> argv{Cli(), "--profile", ProfilePath()};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

CChildOptions CCliTest::Options(const std::string& input) const
{
    CChildOptions options;
    options.strCwd = m_dir.Path();
    options.strInput = input;
    // Toggle state stays in the test's folder.
    options.env.push_back("XDG_STATE_HOME=" + m_dir.Path());
    return options;
}

CChildResult CCliTest::Run(const std::vector<std::string>& args, const std::string& input, int timeoutMs)
{
    return RunChild(Command(args), Options(input), timeoutMs);
}

std::unique_ptr<CSimProcess> CCliTest::StartSim(int type, const std::string& signal, const char* pressAfter)
{
    std::vector<std::string> args{"--type", std::to_string(type), "--signal", signal};
    if (pressAfter) args.insert(args.end(), {"--press-after", pressAfter});
    auto sim = std::make_unique<CSimProcess>(args);
    EXPECT_TRUE(sim->IsRunning()) << "irlearner sim did not start";
    return sim;
}

CJsonObject::CJsonObject(const std::string& text) : m_strText(text)
{
    for (size_t at = text.find('"'); at != std::string::npos;) {
        const size_t end = text.find('"', at + 1);
        if (end == std::string::npos) break;
        const size_t colon = text.find_first_not_of(" \t", end + 1);
        if (colon != std::string::npos && text[colon] == ':') {
            m_keys.push_back(text.substr(at + 1, end - at - 1));
            const size_t value = text.find_first_not_of(" \t", colon + 1);
            if (value != std::string::npos && text[value] == '"') {
                at = text.find('"', text.find('"', value + 1) + 1);
                continue;
            }
        }
        at = text.find('"', end + 1);
    }
}

std::string CJsonObject::Raw(const std::string& key) const
{
    const std::string quoted = "\"" + key + "\":";
    const size_t at = m_strText.find(quoted);
    if (at == std::string::npos) return "";
    size_t start = m_strText.find_first_not_of(" \t", at + quoted.size());
    if (start == std::string::npos) return "";
    if (m_strText[start] == '"') return m_strText.substr(start, m_strText.find('"', start + 1) - start + 1);
    if (m_strText[start] == '[') return m_strText.substr(start, m_strText.find(']', start) - start + 1);
    const size_t end = m_strText.find_first_of(",\n}", start);
    return m_strText.substr(start, end - start);
}

bool CJsonObject::Has(const std::string& key) const { return !Raw(key).empty(); }

long CJsonObject::Number(const std::string& key) const
{
    const std::string raw = Raw(key);
    return raw.empty() ? -999999 : std::strtol(raw.c_str(), nullptr, 10);
}

std::string CJsonObject::String(const std::string& key) const
{
    const std::string raw = Raw(key);
    return raw.size() >= 2 && raw.front() == '"' ? raw.substr(1, raw.size() - 2) : "";
}

std::vector<long> CJsonObject::Array(const std::string& key) const
{
    std::string raw = Raw(key);
    std::vector<long> values;
    if (raw.size() < 2 || raw.front() != '[') return values;
    for (char& ch : raw)
        if (ch == '[' || ch == ']' || ch == ',') ch = ' ';
    std::istringstream in(raw);
    long value;
    while (in >> value) values.push_back(value);
    return values;
}
