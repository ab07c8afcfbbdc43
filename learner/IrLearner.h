// CIrLearner: the driver's whole interface to the host. This header declares
// the object; its operations are defined by subsystem: learner/ (object,
// status texts, preferences, link primitives, port and detection), capture/
// (Learn, Process and the analysis), transmit/ (test transmissions) and
// firmware/ (upgrade).
#pragma once

#include <atomic>

#include "learner/Export.h"
#include "platform/Clock.h"
#include "platform/Collections.h"
#include "platform/IrData.h"
#include "platform/String.h"
#include "platform/Window.h"

class CIrFnObj;
class CIrMgr;
class CFile;
class CProgressCtrl;

// Window messages sent to the host window passed to Learn.
constexpr UINT WM_LEARNER_POLL = WM_USER + 1000;  // 2024
constexpr UINT WM_LEARNER_ARMED = WM_USER + 1001; // 2025

// Status codes left in m_nLastError.
enum : int {
    IRL_SUCCESS = 100,
    IRL_ERR_PORT = 101,      // the port did not open, or no prompt at the fast rate
    IRL_ERR_COMM = 102,      // handshake not ready, or a reply missing
    IRL_ERR_RETRIEVE = 103,  // the pulse train was not read
    IRL_ERR_TIMING = 104,    // no carrier information, or 16 or more durations
    IRL_ERR_SIZE = 105,      // the learned code is larger than the size limit
    IRL_ERR_NO_DATA = 106,   // empty index sequence
    IRL_ERR_BUSY = 107,      // a learn or process task is running
    IRL_ERR_ABORT = 108,     // the host aborted
    IRL_ERR_COMPUTE = 109,   // has a text, set by nothing
    IRL_ERR_CARRIER = 110,   // carrier code below 43
    IRL_ERR_INVALID = 111,   // the sub-function is not valid
    IRL_ERR_HARDWARE = 112,  // no device of a suitable type
    IRL_ERR_FILE_OPEN = 113, // the firmware file did not open
    IRL_ERR_FIRMWARE = 114,  // the firmware file failed its check, or no confirmation
};

constexpr int IRL_MAX_PAIRS = 1500;
constexpr int IRL_TABLE_ROOM = 256;

class IRLEARNER_API CIrLearner : public CWnd {
public:
    struct tagPreferences {
        int bAutoSampleRate;
        int bContinuous;
        int bDontAsk;
        int nHardwareType;
        int nSampleRate;
        int nSignalOptimization;
        int bExtendedCapture;
        int nSampleLength;
    };
    struct tagPortSettings {
        int nComPort;
    };

    IRLEARNER_API CIrLearner();
    IRLEARNER_API ~CIrLearner() override;

    IRLEARNER_API static void AbortLearnTask();
    IRLEARNER_API CString GetErrorMessage(int status);

    // Port opening and detection.
    IRLEARNER_API int OpenPort(int port);
    IRLEARNER_API void ClosePort();
    IRLEARNER_API void GetHardwareVersion(CStringArray* lines, int hardwareType);

    // Preferences.
    IRLEARNER_API void LoadPreferences();
    IRLEARNER_API void SavePreferences();
    IRLEARNER_API void GetPrefDefaults(tagPreferences* prefs, tagPortSettings* port);
    IRLEARNER_API void SetPrefs(tagPreferences* prefs, tagPortSettings* port);
    IRLEARNER_API void GetPrefs(tagPreferences* prefs, tagPortSettings* port);

    // Learning.
    IRLEARNER_API int Learn(CWnd* host);
    IRLEARNER_API CIrSubFnObj* Process(unsigned char callerByte, int noRepeatSearch);

    // Stored-code test transmission.
    IRLEARNER_API void InitializeTestSession();
    IRLEARNER_API int StartTestContinuous(CIrMgr* mgr, CIrFnObj* fn, int multiCodeNum, CObList* list);
    IRLEARNER_API int StopTestContinuous();
    IRLEARNER_API int PulseTest(CIrMgr* mgr, CIrFnObj* fn, int multiCodeNum, CObList* list, char command);

    // Learned-code transmission.
    IRLEARNER_API int DAVOK_StartTestContinuous(CIrSubFnObj* subFn, int frameByte);
    IRLEARNER_API int DAVOK_StopTestContinuous();

    // Firmware upgrade.
    IRLEARNER_API int UpgradeFirmware(CString* path, CProgressCtrl* progress, int port);

    // Internal steps: members of the object, not exported.
    IRLEARNER_INTERNAL void DrainInput();
    IRLEARNER_INTERNAL int WaitForChar(unsigned char wanted, unsigned int limitMs);
    IRLEARNER_INTERNAL static int ElapsedMs(const SYSTEMTIME& start, const SYSTEMTIME& later);
    IRLEARNER_INTERNAL int ReadHexDigit();
    IRLEARNER_INTERNAL int ReadHexNumber();
    IRLEARNER_INTERNAL int IsDeviceReady();
    IRLEARNER_INTERNAL int MeasureCarrier();
    IRLEARNER_INTERNAL int ReadPulseTrain();
    IRLEARNER_INTERNAL int ReadTimedPulses();
    IRLEARNER_INTERNAL int ReadRawPulses();
    IRLEARNER_INTERNAL int BuildDurationTable(CIrSubFnObj* subFn, int pairs);
    IRLEARNER_INTERNAL void GroupDurations(CIrSubFnObj* subFn);
    IRLEARNER_INTERNAL static int FindValue(const CUIntArray& array, int value);
    IRLEARNER_INTERNAL void FindRepeat(CIrSubFnObj* subFn, int* intro, int* repeat);
    IRLEARNER_INTERNAL int CheckFirmwareFile(CFile& file);

    // Fields, in this order.
    CIrFnObj* m_pLastTestFn = nullptr;
    int m_nLastTestIndex = 0;
    unsigned int m_nCarrierCode = 0;
    CWnd* m_pDebugWnd = nullptr;
    CCustomFreqs m_customFreqs;
    tagPreferences m_prefs{};
    tagPortSettings m_portSettings{};
    CString m_strLearnText;
    CString m_strSpareText;
    int m_nCarrierPeriod = 0;
    int m_nLastError = 0;
    int m_nPairCount = 0;
    int m_marks[IRL_MAX_PAIRS] = {};
    int m_spaces[IRL_MAX_PAIRS] = {};
    int m_links[IRL_MAX_PAIRS] = {};
    int m_valueCounts[IRL_TABLE_ROOM] = {};
    unsigned int m_valueMap[IRL_TABLE_ROOM] = {};

    // Shared by every learner in the process.
    IRLEARNER_INTERNAL static std::atomic<int> s_bTaskRunning;
    IRLEARNER_INTERNAL static std::atomic<int> s_bAbortRequested;
};

// Holds the busy flag for one Learn or Process: claimed by compare-exchange,
// released on every path out, exceptions included.
class CTaskClaim {
public:
    CTaskClaim() = default;
    CTaskClaim(const CTaskClaim&) = delete;
    CTaskClaim& operator=(const CTaskClaim&) = delete;
    ~CTaskClaim() { Release(); }
    // 1 when this claim took the flag; 0 when another task holds it.
    bool TryClaim()
    {
        int expected = 0;
        m_bHeld = CIrLearner::s_bTaskRunning.compare_exchange_strong(expected, 1);
        return m_bHeld;
    }
    // Waits, without a time limit and without burning a core, until no other
    // task holds the flag, then claims it.
    void WaitAndClaim();
    void Release();
    bool IsHeld() const { return m_bHeld; }

private:
    bool m_bHeld = false;
};
