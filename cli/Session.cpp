#include "cli/Session.h"

#include <chrono>
#include <cstring>
#include <filesystem>

#include "cli/Interrupt.h"
#include "cli/PrefsFile.h"
#include "learner/LinkWords.h"
#include "platform/Profile.h"
#include "platform/SerialPort.h"
#include "session/StatusText.h"

namespace {

// A line is drained when it has been quiet this long; a device that never
// stops sending is left to the library's escape byte after the limit.
constexpr auto kQuietLine = std::chrono::milliseconds(30);
constexpr auto kDrainLimit = std::chrono::milliseconds(1500);

std::string OpenResultText(int result, const CPortChoice& port)
{
    switch (result) {
    case 0: return "";
    case VPT_ERR_BUSY: return "port busy: another program has " + port.strPath + " open";
    case VPT_ERR_NO_PORT: return "no such port: " + (port.strTried.empty() ? port.strPath : "tried " + port.strTried);
    case VPT_ERR_OPEN: return "cannot open " + port.strPath + " (permissions, or not a serial device)";
    default: return std::string(SerialOpenErrorText(result)) + ": " + port.strPath;
    }
}

// Bytes an earlier run left on the way (a report or an answer still coming
// when it was killed) would be read as the answer to the probe: they are
// read and dropped until the line is quiet. The serial layer discards what
// had already arrived when it opens. Sends nothing. The open's result.
int DrainStaleInput(const CPortChoice& port)
{
    using Clock = std::chrono::steady_clock;
    const int result = LinkWords::OpenLine(port.nPort, LinkWords::kStartBaud);
    if (result != 0) return result;
    const auto start = Clock::now();
    auto lastByte = start;
    while (Clock::now() - lastByte < kQuietLine && Clock::now() - start < kDrainLimit && !CInterrupt::Requested()) {
        const int ch = vptReadChar();
        if (ch >= 0) lastByte = Clock::now();
        if (ch == VPT_FAULT) break;
    }
    vptClosePort();
    return 0;
}

// How the first open at the start rate failed, asked of the serial layer
// itself: the library folds every reason into one status.
std::string OpenFailureReason(const CPortChoice& port)
{
    const int result = LinkWords::OpenLine(port.nPort, LinkWords::kStartBaud);
    vptClosePort();
    return OpenResultText(result, port);
}

} // namespace

const char* const kLearnerWentAway = "the learner went away (port closed or adapter unplugged)";

int CreateProfileWithDefaults(CIrLearner& learner)
{
    CIrLearner::tagPreferences prefs;
    CIrLearner::tagPortSettings port;
    learner.GetPrefDefaults(&prefs, &port);
    learner.SetPrefs(&prefs, &port);
    learner.SavePreferences();
    return Profile::LastWriteError();
}

CLearnerSession::CLearnerSession(const CGlobalOptions& global)
    : m_global(global), m_pLearner(std::make_unique<CIrLearner>())
{
}

CLearnerSession::~CLearnerSession() = default;

bool CLearnerSession::LoadPreferences()
{
    const std::string path = Profile::GetPath();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        // Reading a missing profile gives the optimisation off, which fails
        // most real remotes with 104; a new profile starts from the learner's
        // own defaults instead.
        if (const int error = CreateProfileWithDefaults(*m_pLearner); error != 0) {
            // The learner keeps the defaults it was made with; reading the
            // missing file would turn the optimisation off.
            PrintError("cannot create the profile " + path + ": " + std::strerror(error) +
                       "; using the learner's defaults");
            m_bDefaultsOnly = true;
            return false;
        }
        PrintNote(m_global, "created the profile " + path + " with the learner's defaults");
    }
    m_pLearner->LoadPreferences();
    return true;
}

bool CLearnerSession::CheckPreferences()
{
    if (m_bDefaultsOnly) return true;
    const std::string path = Profile::GetPath();
    const std::string text = ReadProfileText(path);
    bool usable = true;
    int unread = 0;
    for (const CProfileFinding& finding : CheckProfileText(text)) {
        if (finding.bOutOfRange) {
            PrintError("the profile " + path + " line " + std::to_string(finding.nLine) + " '" + finding.strText +
                       "' is " + finding.strProblem);
            usable = false;
        } else {
            ++unread;
        }
    }
    if (!usable) return false;
    if (unread > 0)
        PrintNote(m_global, "note: the profile " + path + " has " + std::to_string(unread) +
                                " line(s) the learner cannot read; `" + PrefsCommand("show") + "` marks them");
    for (const CPrefKey* key : MissingPrefKeys(text))
        if (key->eKey == EPref::SignalOptimization)
            PrintNote(m_global, "note: the profile sets no SignalOptimization, so signal optimisation is off "
                                "(most remotes then fail with 104); `" +
                                    PrefsCommand("set SignalOptimization=0") + "` turns it on");
    return true;
}

int CLearnerSession::Prepare()
{
    LoadPreferences();
    if (!CheckPreferences()) return kExitFailure;
    return ChoosePort() ? kExitOk : kExitUsage;
}

bool CLearnerSession::ChoosePort()
{
    CIrLearner::tagPreferences prefs;
    CIrLearner::tagPortSettings port;
    m_pLearner->GetPrefs(&prefs, &port);
    std::string error;
    if (!ResolvePort(m_global.strPort, port.nComPort, m_port, error)) {
        PrintError(error);
        return false;
    }
    return true;
}

bool CLearnerSession::Open()
{
    std::string why;
    if (TryOpen(true, why)) return true;
    if (!why.empty()) PrintError(why);
    return false;
}

bool CLearnerSession::TryOpen(bool again, std::string& why)
{
    why.clear();
    if (const int drained = DrainStaleInput(m_port); drained != 0) {
        why = OpenResultText(drained, m_port);
        return false;
    }
    int result = m_pLearner->OpenPort(m_port.nPort);
    CIrLearner::tagPreferences prefs;
    CIrLearner::tagPortSettings settings;
    m_pLearner->GetPrefs(&prefs, &settings);
    if (again && result != IRL_SUCCESS && prefs.nHardwareType == 0 && !CInterrupt::Requested())
        result = m_pLearner->OpenPort(m_port.nPort);
    if (CInterrupt::Requested()) return false;
    if (result == IRL_SUCCESS) return true;
    if (result == IRL_ERR_PORT) why = OpenFailureReason(m_port);
    if (why.empty() && (result == IRL_ERR_PORT || result == IRL_ERR_COMM))
        why = StatusText(result) + " on " + DescribePort(m_port);
    if (why.empty()) why = "no learner answered on " + DescribePort(m_port);
    return false;
}

std::string CLearnerSession::StatusText(int status) { return ::StatusText(*m_pLearner, status); }

std::string CLearnerSession::StatusReport(int status)
{
    std::string text = StatusText(status);
    CIrLearner::tagPreferences prefs;
    CIrLearner::tagPortSettings port;
    m_pLearner->GetPrefs(&prefs, &port);
    // A learner whose upgrade was cut off still answers the probe and its
    // version, and nothing else: the version is the one place it says why.
    if (status != IRL_ERR_COMM || m_watch.LineGone() || SerialPortDescriptor() < 0 || prefs.nHardwareType != 2)
        return text;
    CStringArray lines;
    m_pLearner->GetHardwareVersion(&lines, 2);
    m_pLearner->m_nLastError = status;
    for (int i = 0; i < lines.GetSize(); ++i) {
        const std::string line = static_cast<const char*>(lines[i]);
        if (line.find("upgrade needed") != std::string::npos)
            return text + "; the learner says '" + line +
                   "': its firmware is missing (an upgrade was cut off); run `irlearner upgrade FILE` again";
    }
    return text;
}

int CLearnerSession::Fail(int status)
{
    PrintError(m_watch.LineGone() ? std::string(kLearnerWentAway) + ": " + StatusText(status) : StatusReport(status));
    return kExitFailure;
}
