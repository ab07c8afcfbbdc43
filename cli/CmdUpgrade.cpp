// upgrade: the firmware upload with a progress bar driven by the learner's
// step-it messages, then the verdict and the new version lines.
#include <algorithm>
#include <cstdio>
#include <unistd.h>

#include "cli/Options.h"
#include "cli/OutputFile.h"
#include "cli/Session.h"
#include "platform/Window.h"

namespace {

constexpr std::size_t kMaxFirmwareBytes = 16 << 20;

// The step-it messages the upload will send: it sends the file line by line
// and steps once a line whenever more than a hundredth of the file has gone
// since the last step.
int ExpectedSteps(const std::string& file)
{
    const std::size_t step = file.size() / 100;
    std::size_t sent = 0, lineLength = 0;
    int steps = 0;
    for (std::size_t i = 0; i < file.size(); ++i) {
        ++lineLength;
        if (file[i] != '\n' && i + 1 < file.size()) continue;
        sent += lineLength;
        lineLength = 0;
        if (sent > step) {
            ++steps;
            sent -= step;
        }
    }
    return steps;
}

class CTerminalProgress : public CProgressCtrl {
public:
    CTerminalProgress(const CGlobalOptions& global, int expectedSteps)
        : m_bShow(!global.bQuiet), m_bLive(::isatty(STDERR_FILENO)), m_nExpected(expectedSteps > 0 ? expectedSteps : 1)
    {
    }
    void Finish()
    {
        if (m_bShow && m_bLive && m_nShownPercent >= 0) std::fputs("\n", stderr);
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        const LRESULT result = CProgressCtrl::WindowProc(message, wParam, lParam);
        if (message == PBM_STEPIT && m_bShow) Show();
        return result;
    }

private:
    void Show()
    {
        const int percent = std::min(100, GetStepCount() * 100 / m_nExpected);
        if (percent == m_nShownPercent) return;
        if (m_bLive) {
            constexpr int kWidth = 40;
            const int filled = percent * kWidth / 100;
            std::fprintf(stderr, "\rupgrading [%s%s] %3d%%", std::string(static_cast<size_t>(filled), '#').c_str(),
                         std::string(static_cast<size_t>(kWidth - filled), '.').c_str(), percent);
        } else if (percent / 10 != m_nShownPercent / 10) {
            std::fprintf(stderr, "upgrading: %d%%\n", percent / 10 * 10);
        }
        std::fflush(stderr);
        m_nShownPercent = percent;
    }

    const bool m_bShow, m_bLive;
    const int m_nExpected;
    int m_nShownPercent = -1;
};

int RunUpgrade(const CGlobalOptions& global, const COptions& options)
{
    if (options.positional.size() != 1) return UsageError("upgrade", "name one firmware file");
    std::string error;
    const std::string path = options.positional[0];
    std::string firmware;
    // Read first so that a missing file is said plainly, before the port is touched.
    if (path == "-" || !ReadInput(path, kMaxFirmwareBytes, firmware, error)) {
        PrintError(path == "-" ? "the firmware must be a file" : error);
        return kExitFailure;
    }
    CLearnerSession session(global);
    session.LoadPreferences();
    if (!session.ChoosePort()) return kExitUsage;
    CIrLearner& learner = session.Learner();
    CTerminalProgress progress(global, ExpectedSteps(firmware));
    CString firmwarePath(path.c_str());
    PrintNote(global, "uploading " + path + " to " + DescribePort(session.Port()));
    const int upgraded = learner.UpgradeFirmware(&firmwarePath, &progress, session.Port().nPort);
    progress.Finish();
    if (!upgraded) {
        const int status = learner.m_nLastError;
        if (status == IRL_ERR_COMM || status == IRL_ERR_HARDWARE || status == IRL_ERR_FILE_OPEN ||
            status == IRL_ERR_FIRMWARE)
            return session.Fail(status);
        // The port did not open or nothing answered: opening it again says which.
        if (!session.Open()) return kExitFailure;
        return session.Fail(status);
    }
    std::printf("firmware upgraded: %s\n", static_cast<const char*>(learner.GetErrorMessage(learner.m_nLastError)));
    if (learner.OpenPort(session.Port().nPort) == IRL_SUCCESS) {
        CIrLearner::tagPreferences prefs;
        CIrLearner::tagPortSettings port;
        learner.GetPrefs(&prefs, &port);
        CStringArray lines;
        learner.GetHardwareVersion(&lines, prefs.nHardwareType);
        for (int i = 0; i < lines.GetSize(); ++i) std::printf("  %s\n", static_cast<const char*>(lines[i]));
    }
    return kExitOk;
}

} // namespace

extern const CCommand g_cmdUpgrade = {
    "upgrade",
    "replace the learner's firmware from an S-record file",
    "[--port N|PATH] upgrade FIRMWARE",
    "\n"
    "Uploads a Motorola S-record file (lines ended by CR LF) to a type-2 learner,\n"
    "with a progress bar, and prints the learner's verdict and its new version.\n",
    {},
    EArgKind::File,
    1,
    "",
    "  irlearner --port 3 upgrade learner-2.1.s19\n",
    false,
    RunUpgrade,
};
