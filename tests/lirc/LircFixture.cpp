#include "tests/lirc/LircFixture.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "ircode/SignalCode.h"

using namespace ircode;

namespace {

constexpr const char* kLircd = "/usr/sbin/lircd";
constexpr int kStartLimitMs = 10000;

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

} // namespace

void CLircFixture::SetUp()
{
    if (std::string(IRLEARNER_LIRC_PLUGIN_DIR).empty())
        GTEST_SKIP() << "the LIRC plugin was not built (liblirc-dev missing, or a sanitizer build): "
                        "scripts/setup.sh installs liblirc-dev";
    if (!Exists(kLircd) || !Exists("/usr/bin/irsend"))
        GTEST_SKIP() << "lircd and irsend (Debian's lirc) are not installed: scripts/setup.sh installs them";
    char pattern[] = "/tmp/irlearner-lirc-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    m_strDir = pattern;
    m_strLink = m_strDir + "/learner";
    m_strSocket = m_strDir + "/lircd.socket";
    m_strLog = m_strDir + "/lircd.log";
    // An empty options file and profile: neither the machine's lircd setup
    // nor a person's learner preferences change what the tests see.
    std::ofstream(m_strDir + "/lirc_options.conf") << "[lircd]\n";
    ::setenv("IRLEARNER_PROFILE", (m_strDir + "/profile.ini").c_str(), 1);
    Replug();
}

void CLircFixture::TearDown()
{
    StopLircd();
    m_line.reset();
    m_device.reset();
    if (!m_strDir.empty()) std::filesystem::remove_all(m_strDir);
}

std::string CLircFixture::ConfPath(const std::string& name)
{
    return std::string(IRLEARNER_SOURCE_DIR) + "/tests/data/lirc/" + name;
}

bool CLircFixture::StartLircd(const std::string& conf, const std::vector<std::string>& extra)
{
    std::vector<std::string> argv = {kLircd,
                                     "--nodaemon",
                                     "--options-file=" + m_strDir + "/lirc_options.conf",
                                     "--driver=irlearner",
                                     std::string("--plugindir=") + IRLEARNER_LIRC_PLUGIN_DIR,
                                     "--device=" + m_strLink,
                                     "--output=" + m_strSocket,
                                     "--pidfile=" + m_strDir + "/lircd.pid",
                                     "--logfile=" + m_strLog,
                                     "--loglevel=debug"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.push_back(ConfPath(conf));
    // A socket and log left by an earlier lircd would pass for this one's.
    ::unlink(m_strSocket.c_str());
    ::unlink(m_strLog.c_str());
    // Its standard output and error go to a file: a pipe that nobody reads
    // while a test waits would fill and stop lircd in the middle of a log
    // line. The shell's exec keeps the process id lircd's.
    argv.insert(argv.begin(), {"/bin/sh", "-c", "exec \"$0\" \"$@\" >>\"$LIRCD_OUTPUT\" 2>&1"});
    CChildOptions options;
    options.env.push_back("LIRCD_OUTPUT=" + m_strDir + "/lircd.out");
    m_lircd = std::make_unique<CChildProcess>();
    if (!m_lircd->Start(argv, options)) return false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kStartLimitMs);
    while (Clock::now() < deadline) {
        if (Exists(m_strSocket) && LircdLog().find("ready") != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "lircd did not come up; its log:\n" << LircdLog();
    return false;
}

void CLircFixture::StopLircd()
{
    if (!m_lircd) return;
    ::kill(m_lircd->Pid(), SIGTERM);
    m_lircd->Wait(5000);
    m_lircd.reset(); // one that did not end is killed by its id
}

CChildResult CLircFixture::Irsend(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {"/usr/bin/irsend", "--device=" + m_strSocket};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunChild(argv, {}, 15000);
}

std::string CLircFixture::LircdLog() const
{
    std::ifstream in(m_strLog);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool CLircFixture::WaitForLog(const std::string& text, int timeoutMs) const
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (LircdLog().find(text) == std::string::npos) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

CDeviceTransmission CLircFixture::Transmission()
{
    return WithDevice([](CDeviceModel& d) { return d.Transmission(); });
}

bool CLircFixture::WaitForDevice(const std::function<bool(const CDeviceModel&)>& pred, int timeoutMs,
                                 Clock::time_point* when)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto now = Clock::now();
        if (WithDevice([&](CDeviceModel& d) { return pred(d); })) {
            if (when) *when = now;
            return true;
        }
        if (now >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void CLircFixture::Unplug()
{
    m_line->Unplug();
    ::unlink(m_strLink.c_str());
}

void CLircFixture::Replug()
{
    m_line.reset();
    m_device = std::make_unique<CDeviceModel>(2);
    m_line = std::make_unique<CPtyLine>(*m_device);
    ASSERT_TRUE(m_line->Start());
    ::unlink(m_strLink.c_str());
    ASSERT_EQ(::symlink(m_line->SlavePath().c_str(), m_strLink.c_str()), 0);
}

CIrSignal CLircFixture::SentSignal(const CDeviceTransmission& sent)
{
    CLearnedCode code;
    code.nCarrierCode = static_cast<unsigned>(sent.nCarrierCode);
    code.nIntroPairs = static_cast<unsigned>(sent.nIntroPairs);
    code.nRepeatPairs = static_cast<unsigned>(sent.nRepeatPairs);
    code.timingTable = sent.timingTable;
    code.indexSequence = sent.indices;
    code.indexSequence.resize(2 * (code.nIntroPairs + code.nRepeatPairs));
    return SignalFromLearned(code);
}

std::string CLircFixture::DecodeWithLirc(const std::string& conf, const CIrSignal& signal, int repeats)
{
    const std::string path = m_strDir + "/sent.mode2";
    {
        std::ofstream out(path);
        out << "space 100000\n";
        const std::vector<int> durations = HeldDurations(signal, repeats);
        for (size_t i = 0; i < durations.size(); ++i) out << (i % 2 == 0 ? "pulse " : "space ") << durations[i] << "\n";
    }
    // irsimreceive leaves a file of its own in its working folder.
    CChildOptions options;
    options.strCwd = m_strDir;
    return RunChild({"/usr/bin/irsimreceive", ConfPath(conf), path}, options, 15000).strOut;
}
