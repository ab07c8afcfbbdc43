// Replacing the firmware of a type-2 learner from an S-record file: the
// port handling, the upload line by line at the device's pace with progress
// steps, and the device's verdict.
#include "learner/IrLearner.h"
#include "learner/LinkWords.h"
#include "platform/Deadline.h"
#include "platform/File.h"
#include "platform/LengthyOp.h"
#include "platform/SerialPort.h"

using namespace LinkWords;

namespace {

constexpr DWORD kPauseAfterLineMs = 50;
constexpr DWORD kPauseAfterUpgradeMs = 2000;

// The next line with its line feed, or the rest of the file; empty at the end.
CString ReadLine(CFile& file)
{
    CString line;
    char ch;
    while (file.Read(&ch, 1) == 1) {
        line += ch;
        if (ch == '\n') break;
    }
    return line;
}

} // namespace

int CIrLearner::UpgradeFirmware(CString* path, CProgressCtrl* progress, int port)
{
    auto fail = [this](int status) {
        m_nLastError = status;
        return 0;
    };
    if (OpenPort(port) != IRL_SUCCESS) return 0;
    if (m_prefs.nHardwareType != 2) return fail(IRL_ERR_HARDWARE);
    CFile file;
    if (!path || !file.Open(*path, CFile::modeRead | CFile::shareDenyWrite)) return fail(IRL_ERR_FILE_OPEN);
    // The loader listens at the start rate.
    ClosePort();
    OpenLine(port, kStartBaud);
    if (!CheckFirmwareFile(file)) return fail(IRL_ERR_FIRMWARE);
    vptSendChar(kUpload);
    if (!WaitForChar(kUploadReady, kUploadReadyLimitMs)) return fail(IRL_ERR_COMM);
    DrainInput();

    const unsigned long long step = file.GetLength() / 100;
    unsigned long long sent = 0;
    for (CString line = ReadLine(file); !line.IsEmpty(); line = ReadLine(file)) {
        vptSendString(line);
        Sleep(kPauseAfterLineMs);
        sent += static_cast<unsigned long long>(line.GetLength());
        if (sent > step) {
            if (progress) progress->SendMessage(PBM_STEPIT);
            sent -= step;
            QnLengthyOp(progress ? progress->m_hWnd : nullptr);
        }
    }
    file.Close();
    // The device runs the new firmware, so it must be detected again.
    m_prefs.nHardwareType = 0;
    m_nLastError = IRL_ERR_FIRMWARE;

    int result = 0;
    CDeadline(kUploadVerdictLimitMs, EClockRead::BeforePoll).Wait([&] {
        const int ch = vptReadChar();
        if (ch == kUploadGood) {
            result = 1;
            m_nLastError = IRL_SUCCESS;
        }
        return ch == kUploadGood || ch == kUploadBad ? EPoll::Done : EPoll::Again;
    });
    DrainInput();
    ClosePort();
    Sleep(kPauseAfterUpgradeMs);
    return result;
}
