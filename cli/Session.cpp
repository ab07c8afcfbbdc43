#include "cli/Session.h"

#include <cstring>
#include <filesystem>

#include "platform/Profile.h"
#include "platform/SerialPort.h"

namespace {

// How the first open at the start rate failed, asked of the serial layer
// itself: the library folds every reason into one status.
std::string OpenFailureReason(const CPortChoice& port)
{
    const int result = vptOpenPort(port.nPort, 19200, 'N', 8, 2, 0, 1);
    vptClosePort();
    switch (result) {
    case 0: return "";
    case VPT_ERR_BUSY: return "port busy: another program has " + port.strPath + " open";
    case VPT_ERR_NO_PORT: return "no such port: " + port.strPath;
    case VPT_ERR_OPEN: return "cannot open " + port.strPath + " (permissions, or not a serial device)";
    default: return std::string(SerialOpenErrorText(result)) + ": " + port.strPath;
    }
}

} // namespace

const char* StatusMeaning(int status)
{
    static constexpr struct {
        int nStatus;
        const char* pszMeaning;
    } kMeanings[] = {
        {IRL_ERR_PORT, "the port did not open, or the learner gave no prompt at 38400 baud"},
        {IRL_ERR_COMM, "the learner did not answer as expected: not ready, or a reply missing"},
        {IRL_ERR_RETRIEVE, "the captured signal could not be read"},
        {IRL_ERR_TIMING, "no carrier information, or 16 or more distinct durations"},
        {IRL_ERR_SIZE, "the learned code is larger than the learner's size limit"},
        {IRL_ERR_NO_DATA, "the code holds no data"},
        {IRL_ERR_BUSY, "another learn task is running"},
        {IRL_ERR_ABORT, "cancelled"},
        {IRL_ERR_CARRIER, "the carrier code is below 43"},
        {IRL_ERR_INVALID, "the code does not fit the learner's frame"},
        {IRL_ERR_HARDWARE, "no learner of a suitable type: none detected, or not the type-2 learner"},
        {IRL_ERR_FILE_OPEN, "the firmware file did not open"},
        {IRL_ERR_FIRMWARE, "the firmware file failed its check, or the learner did not confirm it"},
    };
    for (const auto& row : kMeanings)
        if (row.nStatus == status) return row.pszMeaning;
    return "";
}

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
            PrintNote(m_global, "cannot create the profile " + path + ": " + std::strerror(error) +
                                    "; using the learner's defaults");
            return false;
        }
        PrintNote(m_global, "created the profile " + path + " with the learner's defaults");
    }
    m_pLearner->LoadPreferences();
    return true;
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
    const int result = m_pLearner->OpenPort(m_port.nPort);
    if (result == IRL_SUCCESS) return true;
    if (result == IRL_ERR_PORT) {
        if (const std::string reason = OpenFailureReason(m_port); !reason.empty()) {
            PrintError(reason);
            return false;
        }
    }
    if (result == IRL_ERR_PORT || result == IRL_ERR_COMM) {
        PrintError(StatusText(result) + " on " + DescribePort(m_port));
        return false;
    }
    PrintError("no learner answered on " + DescribePort(m_port));
    return false;
}

std::string CLearnerSession::StatusText(int status)
{
    std::string text = m_pLearner->GetErrorMessage(status).Str();
    text += " (status " + std::to_string(status);
    if (const char* meaning = StatusMeaning(status); *meaning) text += std::string(": ") + meaning;
    return text + ")";
}

int CLearnerSession::Fail(int status)
{
    PrintError(StatusText(status));
    return kExitFailure;
}
