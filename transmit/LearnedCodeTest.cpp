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
    m_nLastError = IRL_SUCCESS;
    if (s_bTaskRunning.load() != 0) {
        m_nLastError = IRL_ERR_BUSY;
        return 0;
    }
    if (!subFn) {
        m_nLastError = IRL_ERR_INVALID;
        return 0;
    }
    // The no-carrier code is sent unmodulated; below it there is no carrier period.
    if (subFn->m_nCarrierCode < kNoCarrierCode) {
        m_nLastError = IRL_ERR_CARRIER;
        return 0;
    }
    // Also refuses what the frame cannot state: a length over 255, an index
    // over 15, a timing value over 65535.
    if (!subFn->IsObjValid()) {
        m_nLastError = IRL_ERR_INVALID;
        return 0;
    }
    if (!IsDeviceReady()) {
        m_nLastError = IRL_ERR_COMM;
        return 0;
    }
    vptSendString(kEscapeText);
    if (!WaitForChar(kPrompt, kReplyLimitMs)) {
        m_nLastError = IRL_ERR_COMM;
        return 0;
    }
    if (subFn->m_indexSequence.IsEmpty()) {
        m_nLastError = IRL_ERR_NO_DATA;
        return 0;
    }
    if (!IsDeviceReady()) {
        m_nLastError = IRL_ERR_COMM;
        return 0;
    }
    vptSendString(kLearnedFrame);
    if (!WaitForChar('\r', kReplyLimitMs)) {
        m_nLastError = IRL_ERR_COMM;
        return 0;
    }
    const CString frame = BuildLearnedCodeFrame(*subFn, frameByte);
    if (!IsDeviceReady()) {
        m_nLastError = IRL_ERR_COMM;
        return 0;
    }
    vptSendString(frame);
    Sleep(kPauseAfterFrameMs);
    return 1;
}

int CIrLearner::DAVOK_StopTestContinuous()
{
    if (s_bTaskRunning.load() != 0) {
        m_nLastError = IRL_ERR_BUSY;
        return 0;
    }
    m_nLastError = IRL_SUCCESS;
    auto sendAndAwait = [this](const char* text, unsigned char reply) {
        vptSendString(text);
        return WaitForChar(reply, kReplyLimitMs) == 1;
    };
    for (int pass = 0; pass < 2; ++pass) {
        const bool stopped = IsDeviceReady() && sendAndAwait(kEscapeText, kPrompt) &&
                             sendAndAwait(kLearnedFrame, '\n') && sendAndAwait(kLearnedCodeStopFrame, '\n');
        if (!stopped) {
            m_nLastError = IRL_ERR_COMM;
            return 0;
        }
        DrainInput();
        if (!sendAndAwait(kEscapeText, kPrompt)) {
            m_nLastError = IRL_ERR_COMM;
            return 0;
        }
        Sleep(kPauseAfterStopMs);
    }
    return 1;
}
