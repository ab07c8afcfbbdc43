// Learned-code transmission: a sub-function handed to the device as one "S"
// frame for continuous sending, and the two stop passes with the empty frame.
#include "learner/IrLearner.h"
#include "learner/LinkWords.h"
#include "platform/SerialPort.h"
#include "transmit/LearnedCodeFrame.h"

using namespace LinkWords;

namespace {

constexpr DWORD kPauseAfterFrameMs = 30;
constexpr DWORD kPauseAfterStopMs = 100;

} // namespace

int CIrLearner::DAVOK_StartTestContinuous(CIrSubFnObj* subFn, int frameByte)
{
    auto fail = [this](int status) {
        m_nLastError = status;
        return 0;
    };
    m_nLastError = IRL_SUCCESS;
    if (s_bTaskRunning.load() != 0) return fail(IRL_ERR_BUSY);
    if (!subFn) return fail(IRL_ERR_INVALID);
    // The no-carrier code is sent unmodulated; below it there is no carrier period.
    if (subFn->m_nCarrierCode < ircode::kNoCarrierCode) return fail(IRL_ERR_CARRIER);
    // Also refuses what the frame cannot state: a length over 255, an index
    // over 15, a timing value over 65535.
    if (!subFn->IsObjValid()) return fail(IRL_ERR_INVALID);
    if (!IsDeviceReady()) return fail(IRL_ERR_COMM);
    vptSendString(kEscapeText);
    if (!WaitForChar(kPrompt, kReplyLimitMs)) return fail(IRL_ERR_COMM);
    if (subFn->m_indexSequence.IsEmpty()) return fail(IRL_ERR_NO_DATA);
    if (!IsDeviceReady()) return fail(IRL_ERR_COMM);
    vptSendString(kLearnedFrame);
    if (!WaitForChar('\r', kReplyLimitMs)) return fail(IRL_ERR_COMM);
    const CString frame = BuildLearnedCodeFrame(*subFn, frameByte);
    if (!IsDeviceReady()) return fail(IRL_ERR_COMM);
    vptSendString(frame);
    Sleep(kPauseAfterFrameMs);
    return 1;
}

int CIrLearner::DAVOK_StopTestContinuous()
{
    auto fail = [this](int status) {
        m_nLastError = status;
        return 0;
    };
    if (s_bTaskRunning.load() != 0) return fail(IRL_ERR_BUSY);
    m_nLastError = IRL_SUCCESS;
    auto sendAndAwait = [this](const char* text, unsigned char reply) {
        vptSendString(text);
        return WaitForChar(reply, kReplyLimitMs) == 1;
    };
    for (int pass = 0; pass < 2; ++pass) {
        const bool stopped = IsDeviceReady() && sendAndAwait(kEscapeText, kPrompt) &&
                             sendAndAwait(kLearnedFrame, '\n') && sendAndAwait(kLearnedCodeStopFrame, '\n');
        if (!stopped) return fail(IRL_ERR_COMM);
        DrainInput();
        if (!sendAndAwait(kEscapeText, kPrompt)) return fail(IRL_ERR_COMM);
        Sleep(kPauseAfterStopMs);
    }
    return 1;
}
