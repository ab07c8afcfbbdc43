// Capture arming: wake the device, arm it with the sample settings, and wait
// for the prompt that reports a captured signal, keeping the host's window
// alive on every pass and acting on its abort.
#include "capture/LearnTask.h"
#include "learner/IrLearner.h"
#include "learner/LinkWords.h"
#include "platform/SerialPort.h"

using namespace LinkWords;

namespace {

// A host window that is missing gets no messages, as with a null handle.
void Notify(CWnd* host, UINT message)
{
    if (host) host->SendMessage(message, 0, 0);
}

// Sends the arming command for the device type; false when the device did
// not take the sample length.
bool Arm(CIrLearner& learner)
{
    CIrLearner::tagPreferences& prefs = learner.m_prefs;
    if (prefs.nHardwareType == 1) {
        prefs.nSampleRate = 3;
        vptSendString(kArmType1);
        return true;
    }
    if (prefs.bAutoSampleRate == 0) {
        CString command;
        command.Format(kSampleLengthFormat, prefs.nSampleLength);
        vptSendString(command);
        if (!learner.WaitForChar(kPrompt, kArmStepLimitMs)) return false;
        command.Format(kSampleRateFormat, prefs.nSampleRate);
        vptSendString(command);
        return true;
    }
    vptSendString(kArmAutomatic);
    return true;
}

// Polls until the prompt comes or the host asks for an abort; in automatic
// mode the type-2 device reports the rate it chose meanwhile.
void AwaitCapture(CIrLearner& learner, CWnd* host)
{
    const bool reportsRate = learner.m_prefs.bAutoSampleRate != 0 && learner.m_prefs.nHardwareType == 2;
    bool promptSeen = false;
    while (CIrLearner::s_bAbortRequested.load() == 0) {
        const int ch = vptReadChar();
        if (ch == kPrompt) promptSeen = true;
        if (reportsRate && ch >= '1' && ch <= '3') learner.m_prefs.nSampleRate = ch - '0';
        Notify(host, WM_LEARNER_POLL);
        if (promptSeen) break;
    }
}

} // namespace

int CIrLearner::Learn(CWnd* host)
{
    m_strLearnText.Empty();
    if (m_prefs.nHardwareType == 0) {
        m_nLastError = IRL_ERR_HARDWARE;
        return 0;
    }
    CLearnTask task;
    if (!task.TryStart()) return 0;
    m_nLastError = IRL_SUCCESS;
    s_bAbortRequested.store(0);

    auto failure = [this] {
        m_nLastError = IRL_ERR_COMM;
        return 0;
    };

    DrainInput();
    vptSendString(kEscapeText);
    if (!WaitForChar(kPrompt, kWakeLimitMs)) return failure();
    DrainInput();
    if (!Arm(*this)) return failure();
    if (!WaitForChar('\n', kLineFeedLimitMs) || !WaitForChar('\n', kLineFeedLimitMs)) return failure();

    Notify(host, WM_LEARNER_ARMED);
    Notify(host, WM_LEARNER_POLL);
    AwaitCapture(*this, host);
    m_nLastError = IRL_SUCCESS;
    if (s_bAbortRequested.load() == 0) return 1;

    s_bAbortRequested.store(0);
    vptSendString(kEscapeText);
    if (!WaitForChar(kPrompt, kPromptLimitMs)) return failure();
    DrainInput();
    m_nLastError = IRL_ERR_ABORT;
    return 1;
}
