// upgrade: the firmware upload with a progress bar driven by the learner's
// step-it messages, then the verdict and the new version lines.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <unistd.h>

#include "cli/FirmwareCheck.h"
#include "cli/Interrupt.h"
#include "cli/Options.h"
#include "cli/OutputFile.h"
#include "cli/Session.h"
#include "platform/Window.h"

namespace {

constexpr std::size_t kMaxFirmwareBytes = 16 << 20;
constexpr auto kConfirmWithin = std::chrono::seconds(3);

// Ctrl-C during an upload: a learner cut off halfway may be left without
// firmware, so the first interrupt only warns and the upload goes on; a
// second within 3 s stops it. The library has no abort for the upload, so
// stopping means that nothing more is sent and the command ends at once.
class CUploadGuard {
public:
    CUploadGuard(CLineWatch& watch, std::size_t fileBytes) : m_watch(watch), m_nFileBytes(fileBytes)
    {
        CInterrupt::SetSecondEndsProcess(false);
        m_watch.SetHook([this] { Look(); });
    }
    ~CUploadGuard()
    {
        m_watch.SetHook({});
        CInterrupt::SetSecondEndsProcess(true);
    }
    CUploadGuard(const CUploadGuard&) = delete;
    CUploadGuard& operator=(const CUploadGuard&) = delete;

    // Interrupts that were only warned about do not cancel the finished upload.
    void Settle() const
    {
        if (m_nSeen > 0) CInterrupt::Forget();
    }

private:
    using Clock = std::chrono::steady_clock;

    // Runs on every read and write of the upload.
    void Look()
    {
        const int count = CInterrupt::Count();
        if (count == m_nSeen) return;
        m_nSeen = count;
        if (Clock::now() - m_warnedAt > kConfirmWithin || !m_bWarned) {
            m_bWarned = true;
            m_warnedAt = Clock::now();
            std::fputs("\nirlearner: warning: interrupting a firmware upload can leave the learner without "
                       "firmware; the upload goes on. Press Ctrl-C again within 3 s to stop it anyway.\n",
                       stderr);
            return;
        }
        m_watch.Cut();
        const long long sent = m_watch.BytesWritten();
        std::fprintf(stderr,
                     "\nirlearner: upgrade stopped after %lld of about %zu bytes were sent: the learner may have no "
                     "working firmware now. Run the upgrade again before you unplug it or use it.\n",
                     sent, m_nFileBytes);
        std::fflush(stderr);
        _exit(kExitCancelled);
    }

    CLineWatch& m_watch;
    const std::size_t m_nFileBytes;
    int m_nSeen = 0;
    bool m_bWarned = false;
    Clock::time_point m_warnedAt;
};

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
    if (!CheckFirmwareText(firmware, error)) {
        PrintError(path + ": " + error + "; nothing was sent");
        return kExitFailure;
    }
    CLearnerSession session(global);
    if (const int failure = session.Prepare(); failure != kExitOk) return failure;
    CIrLearner& learner = session.Learner();
    // Detected before the upload is announced: a learner that takes no
    // firmware is said so, not warned about as an upload under way.
    if (!session.Open()) return kExitFailure;
    CIrLearner::tagPreferences found;
    CIrLearner::tagPortSettings foundPort;
    learner.GetPrefs(&found, &foundPort);
    learner.ClosePort();
    if (found.nHardwareType != 2) return session.Fail(IRL_ERR_HARDWARE);
    CTerminalProgress progress(global, ExpectedSteps(firmware));
    CString firmwarePath(path.c_str());
    PrintNote(global, "uploading " + path + " to " + DescribePort(session.Port()) +
                          " (do not interrupt it or unplug the learner)");
    int upgraded;
    {
        CUploadGuard guard(session.Watch(), firmware.size());
        upgraded = learner.UpgradeFirmware(&firmwarePath, &progress, session.Port().nPort);
        guard.Settle();
    }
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
    "with a progress bar, and prints the learner's verdict and its new version.\n"
    "The file is checked first, and nothing is sent when it fails the check.\n"
    "\n"
    "Do not interrupt an upgrade: a learner cut off halfway may be left without\n"
    "firmware. The first Ctrl-C only warns and the upload goes on; a second\n"
    "within 3 s stops it (exit 130), and the upgrade must then be run again.\n",
    {},
    EArgKind::File,
    1,
    "",
    "  irlearner --port 3 upgrade learner-2.1.s19\n",
    RunUpgrade,
};
