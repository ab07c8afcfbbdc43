// Stored-code test transmission: a function's raw code from the IR data
// library sent as hex text behind a command character, the short repeat
// command for the same function, and the stop command. No reply is awaited;
// the hardware handshake alone paces the sending.
#include <cstdio>

#include "fnmodel/IrFnObj.h"
#include "learner/IrLearner.h"
#include "learner/LinkWords.h"
#include "platform/SerialPort.h"

using namespace LinkWords;

namespace {

constexpr DWORD kPauseAfterByteMs = 10;
constexpr DWORD kPauseAfterCodeMs = 50;
constexpr DWORD kPauseAfterShortMs = 30;

// The n-th entry (from 1) of the function's sub-function list; null for a
// null entry or a number beyond the list.
CIrSubFnObj* NthSubFunction(CIrFnObj* fn, int multiCodeNum)
{
    CObList* list = fn->GetSubFnObjList();
    POSITION pos = list->GetHeadPosition();
    for (int n = 1; pos; ++n) {
        CObject* entry = list->GetNext(pos);
        if (n == multiCodeNum) return dynamic_cast<CIrSubFnObj*>(entry);
    }
    return nullptr;
}

// A sub-function's bytes behind a length byte that counts itself.
CString SubFunctionCode(CIrFnObj* fn, int multiCodeNum)
{
    CIrSubFnObj* subFn = fn ? NthSubFunction(fn, multiCodeNum) : nullptr;
    if (!subFn) return CString();
    const CString raw = subFn->GetRawIrFnData(fn->GetFnNum());
    CString code;
    code += static_cast<char>((1 + raw.GetLength()) % 256);
    code += raw;
    return code;
}

CString RawCode(CIrMgr* mgr, CIrFnObj* fn, int multiCodeNum, CObList* list)
{
    if (multiCodeNum < 0) return CString();
    if (multiCodeNum >= 1) return SubFunctionCode(fn, multiCodeNum);
    if (!mgr || !fn) return CString();
    return mgr->GetRawIrFnData(fn->GetFnName(), list);
}

} // namespace

void CIrLearner::InitializeTestSession()
{
    m_pLastTestFn = nullptr;
    m_nLastTestIndex = -1;
}

int CIrLearner::PulseTest(CIrMgr* mgr, CIrFnObj* fn, int multiCodeNum, CObList* list, char command)
{
    m_nLastError = IRL_SUCCESS;
    if (s_bTaskRunning.load() != 0) {
        m_nLastError = IRL_ERR_BUSY;
        return 0;
    }
    if (fn == m_pLastTestFn && multiCodeNum == m_nLastTestIndex && multiCodeNum == 0) {
        if (!IsDeviceReady()) {
            m_nLastError = IRL_ERR_COMM;
            return 0;
        }
        vptSendChar(command);
        vptSendString(kStoredRepeat);
        Sleep(kPauseAfterShortMs);
        return 1;
    }
    // Remembered before sending, so a failed send is followed by the repeat.
    m_pLastTestFn = fn;
    m_nLastTestIndex = multiCodeNum;
    const CString raw = RawCode(mgr, fn, multiCodeNum, list);
    if (!IsDeviceReady()) {
        m_nLastError = IRL_ERR_COMM;
        return 0;
    }
    vptSendChar(command);
    vptSendString(kStoredFirst);
    for (int i = 0; i < raw.GetLength(); ++i) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%.2X", static_cast<unsigned char>(raw[i]));
        if (!IsDeviceReady()) {
            m_nLastError = IRL_ERR_COMM;
            return 0;
        }
        vptSendString(hex);
        Sleep(kPauseAfterByteMs);
    }
    vptSendString("\r");
    Sleep(kPauseAfterCodeMs);
    return 1;
}

int CIrLearner::StartTestContinuous(CIrMgr* mgr, CIrFnObj* fn, int multiCodeNum, CObList* list)
{
    return PulseTest(mgr, fn, multiCodeNum, list, 'C');
}

int CIrLearner::StopTestContinuous()
{
    if (IsDeviceReady()) {
        vptSendString(kStoredStop);
        Sleep(kPauseAfterShortMs);
    }
    return 1;
}
