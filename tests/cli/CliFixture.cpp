#include "tests/cli/CliFixture.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/JsonSchema.h"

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
    // Toggle state and the user's protocol file stay in the test's folder:
    // protocols the tester added at home would change what decode names.
    options.env.push_back("XDG_STATE_HOME=" + m_dir.Path());
    options.env.push_back("XDG_CONFIG_HOME=" + m_dir.File("config"));
    return options;
}

namespace {

// Whether the arguments ask for JSON on standard output.
bool AsksForJson(const std::vector<std::string>& args)
{
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--format=json" || args[i] == "--to=json") return true;
        if (i + 1 < args.size() && args[i + 1] == "json" &&
            (args[i] == "--format" || args[i] == "-f" || args[i] == "--to"))
            return true;
    }
    return false;
}

std::string Joined(const std::vector<std::string>& args)
{
    std::string text;
    for (const std::string& arg : args) text += " " + arg;
    return text;
}

} // namespace

// Every JSON the command writes, on its output or to a .json file it wrote
// in this run, keeps to the shipped schema.
CChildResult CCliTest::Run(const std::vector<std::string>& args, const std::string& input, int timeoutMs)
{
    namespace fs = std::filesystem;
    const fs::file_time_type started = fs::file_time_type::clock::now();
    CChildResult result = RunChild(Command(args), Options(input), timeoutMs);
    if (AsksForJson(args) && !result.strOut.empty())
        if (const std::string errors = SchemaErrors(result.strOut); !errors.empty())
            ADD_FAILURE() << "irlearner" << Joined(args) << " wrote JSON outside docs/irlearner.schema.json:\n"
                          << errors;
    for (const std::string& arg : args) {
        if (arg.size() < 5 || arg.compare(arg.size() - 5, 5, ".json") != 0) continue;
        const fs::path path = fs::path(arg).is_absolute() ? fs::path(arg) : fs::path(m_dir.Path()) / arg;
        std::error_code ec;
        if (!fs::is_regular_file(path, ec) || fs::last_write_time(path, ec) < started || ec) continue;
        std::ifstream in(path);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (const std::string errors = SchemaErrors(text); !errors.empty())
            ADD_FAILURE() << "irlearner" << Joined(args) << " wrote " << arg << " outside docs/irlearner.schema.json:\n"
                          << errors;
    }
    return result;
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
