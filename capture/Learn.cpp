// Capture arming: wake the device, arm it with the sample settings, and wait
// for the prompt that reports a captured signal, keeping the host's window
// alive on every pass and acting on its abort.
#include "capture/CaptureSession.h"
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

// Polls until the prompt comes or the host asks for an abort; in automatic
// mode the type-2 device reports the rate it chose meanwhile.
void AwaitCapture(CIrLearner& learner, CWnd* host)
{
    bool promptSeen = false;
    while (CIrLearner::s_bAbortRequested.load() == 0) {
        if (CaptureSession::TakeByte(learner, vptReadChar())) promptSeen = true;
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

    if (!CaptureSession::Arm(*this)) return failure();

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
