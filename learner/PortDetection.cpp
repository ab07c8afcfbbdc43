// Opening the port, telling the hardware type by the answer to the escape
// byte, the line-rate switch of the type-2 device, and its version text.
#include "learner/IrLearner.h"
#include "learner/LinkWords.h"
#include "platform/Deadline.h"
#include "platform/SerialPort.h"

using namespace LinkWords;

// Opens the serial line, finds out which learner answers and leaves the port at the rate that
// device uses. OpenPort records the type in m_prefs.nHardwareType, and ClosePort reads it to
// decide whether the device must go back to the start rate, so the field must hold between the two
// calls. GetHardwareVersion takes the type as an argument and talks to the device only for type 2.
int CIrLearner::IsDeviceReady() { return vptCheckRtsCts(1) == 1 ? 1 : 0; }

int CIrLearner::OpenPort(int port)
{
    m_nLastError = OpenLine(port, kStartBaud);
    if (m_nLastError != 0) {
        m_nLastError = IRL_ERR_PORT;
        DrainInput();
        return m_nLastError;
    }
    if (!IsDeviceReady()) {
        m_nLastError = IRL_ERR_COMM;
        DrainInput();
        return m_nLastError;
    }
    m_nLastError = IRL_SUCCESS;
    m_prefs.nHardwareType = 0;
    vptSendString(kEscapeText);
    // Type 1 sends 'A' before its prompt, so stopping at the first match keeps that prompt from
    // turning the type into 2.
    CDeadline(kDetectLimitMs, EClockRead::BeforePoll).Wait([this] {
        const int ch = vptReadChar();
        if (ch == kType1Answer) m_prefs.nHardwareType = 1;
        if (ch == kPrompt) m_prefs.nHardwareType = 2;
        return m_prefs.nHardwareType != 0 ? EPoll::Done : EPoll::Again;
    });
    DrainInput();
    if (m_prefs.nHardwareType == 2) {
        // The command must leave at the old rate before the port is reopened; a prompt at the new
        // rate then proves that both ends switched.
        vptSendString(kFastRate);
        DrainInput();
        Sleep(kRateSwitchPauseMs);
        vptClosePort();
        m_nLastError = OpenLine(port, kFastBaud) == 0 ? IRL_SUCCESS : IRL_ERR_PORT;
        DrainInput();
        vptSendChar(kEscape);
        if (!WaitForChar(kPrompt, kFastPromptLimitMs)) m_nLastError = IRL_ERR_PORT;
    } else if (m_prefs.nHardwareType == 0) {
        // Silence can mean a type-2 device left at the fast rate, so the reset goes out at that
        // rate. The type stays 0 and the result is only that of this reopen, so callers must check
        // nHardwareType too.
        vptClosePort();
        m_nLastError = OpenLine(port, kFastBaud);
        vptSendString(kResetToStartRate);
        DrainInput();
        Sleep(kRateSwitchPauseMs);
        vptClosePort();
    }
    DrainInput();
    return m_nLastError;
}

void CIrLearner::ClosePort()
{
    if (m_prefs.nHardwareType == 2) {
        vptSendString(kStartRate);
        Sleep(kRateSwitchPauseMs);
        DrainInput();
    }
    vptClosePort();
}

void CIrLearner::GetHardwareVersion(CStringArray* lines, int hardwareType)
{
    m_nLastError = IRL_SUCCESS;
    lines->RemoveAll();
    switch (hardwareType) {
    case 1: lines->Add("DAVOK"); return;
    case 0: lines->Add("NONE"); return;
    case 2: break;
    default: lines->Add("GetHardwareVersion Error."); return;
    }
    DrainInput();
    vptSendString(kEscapeText);
    if (!WaitForChar(kPrompt, kVersionLimitMs)) {
        m_nLastError = IRL_ERR_COMM;
        return;
    }
    vptSendString(kVersion);
    // Skips the echoed command, which would otherwise count as the first of the three lines.
    WaitForChar('\r', kVersionLimitMs);
    CString line;
    CDeadline(kVersionLimitMs, EClockRead::BeforePoll).Wait([&] {
        const int ch = vptReadChar();
        if (ch == '\r') {
            lines->Add(line);
            line.Empty();
            if (lines->GetSize() == 3) return EPoll::Done;
        } else if (ch >= 0 && ch != '\n') { // a port fault is no byte
            line += static_cast<char>(ch & 0xFF);
        }
        return EPoll::Again;
    });
    DrainInput();
}
