// Opening the port, telling the hardware type by the answer to the escape
// byte, the line-rate switch of the type-2 device, and its version text.
#include "learner/IrLearner.h"
#include "platform/SerialPort.h"

namespace {
constexpr char kEscape[] = "\x1B";
constexpr int kStartBaud = 19200;
constexpr int kFastBaud = 38400;

int OpenAt(int port, int baud) { return vptOpenPort(port, baud, 'N', 8, 2, 0, 1); }
} // namespace

int CIrLearner::IsDeviceReady() { return vptCheckRtsCts(1) == 1 ? 1 : 0; }

int CIrLearner::OpenPort(int port)
{
    m_nLastError = OpenAt(port, kStartBaud);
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
    vptSendString(kEscape);
    SYSTEMTIME start, now;
    GetSystemTime(&start);
    for (;;) {
        GetSystemTime(&now);
        const unsigned elapsed = static_cast<unsigned>(ElapsedMs(start, now));
        const int ch = vptReadChar();
        if (ch == 'A') {
            m_prefs.nHardwareType = 1;
            break;
        }
        if (ch == '>') {
            m_prefs.nHardwareType = 2;
            break;
        }
        if (elapsed > 2000) break;
    }
    DrainInput();
    if (m_prefs.nHardwareType == 2) {
        vptSendString("B1\r");
        DrainInput();
        Sleep(100);
        vptClosePort();
        m_nLastError = OpenAt(port, kFastBaud) == 0 ? IRL_SUCCESS : IRL_ERR_PORT;
        DrainInput();
        vptSendChar('\x1B');
        if (!WaitForChar('>', 1000)) m_nLastError = IRL_ERR_PORT;
    } else if (m_prefs.nHardwareType == 0) {
        vptClosePort();
        m_nLastError = OpenAt(port, kFastBaud);
        vptSendString("\x1B\rB0\r");
        DrainInput();
        Sleep(100);
        vptClosePort();
    }
    DrainInput();
    return m_nLastError;
}

void CIrLearner::ClosePort()
{
    if (m_prefs.nHardwareType == 2) {
        vptSendString("B0\r");
        Sleep(100);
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
    vptSendString(kEscape);
    if (!WaitForChar('>', 2000)) {
        m_nLastError = IRL_ERR_COMM;
        return;
    }
    vptSendString("V\r");
    WaitForChar('\r', 2000);
    SYSTEMTIME start, now;
    GetSystemTime(&start);
    CString line;
    for (;;) {
        GetSystemTime(&now);
        const unsigned elapsed = static_cast<unsigned>(ElapsedMs(start, now));
        const int ch = vptReadChar();
        if (ch == '\r') {
            lines->Add(line);
            line.Empty();
            if (lines->GetSize() == 3) break;
        } else if (ch >= 0 && ch != '\n') { // a port fault is no byte
            line += static_cast<char>(ch & 0xFF);
        }
        if (elapsed > 2000) break;
    }
    DrainInput();
}
