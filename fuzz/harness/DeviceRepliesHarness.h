// The device's replies from a fuzzer: one learner session on a CFuzzLine,
// chosen and configured by the input's first three bytes, the rest served
// as what the device answers. Shared by the fuzz target and the regression
// test that replays what it found.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "fnmodel/IrFnObj.h"
#include "fuzz/harness/Checks.h"
#include "fuzz/harness/FuzzLine.h"
#include "learner/IrLearner.h"
#include "learner/LinkWords.h"
#include "platform/Dialog.h"
#include "platform/LengthyOp.h"
#include "platform/Window.h"

namespace DeviceReplies {

// Learn has no time limit of its own: the host gives up after this many
// keep-alive messages, as a user would press Cancel.
constexpr int kLearnPollLimit = 3000;

enum Operation { kSession, kLearnProcess, kTransmit, kUpgrade, kDetect, kOperations };

struct COptions {
    int nOperation;
    int nHardwareType;
    int nSampleRate; // 0: automatic (type 2)
    int nSignalOptimization;
    int bNoRepeatSearch;
    bool bNearMidnight;
    int nDialog;       // 0 no runner; 1 OK continuous; 2 OK single; 3 OK single, don't ask
    int nLearnAbortAt; // keep-alive message that aborts Learn (0: only the limit)
    int bExtendedCapture;
    int nProcessAbortAt; // keep-alive call that aborts Process (0: none)

    static COptions From(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2)
    {
        COptions o{};
        o.nOperation = (b0 & 7) % kOperations;
        o.nHardwareType = (b0 & 8) ? 1 : 2;
        o.nSampleRate = (b0 >> 4) & 3;
        o.nSignalOptimization = (b0 >> 6) & 1;
        o.bNoRepeatSearch = b0 >> 7;
        o.bNearMidnight = b1 & 1;
        o.nDialog = (b1 >> 1) & 3;
        o.nLearnAbortAt = (b1 >> 3) * (b1 >> 3);
        o.bExtendedCapture = b2 & 1;
        o.nProcessAbortAt = (b2 >> 1) * (b2 >> 1) * 4;
        return o;
    }
};

// The host window: counts the keep-alive messages and aborts when told.
class CHostWindow : public CWnd {
public:
    explicit CHostWindow(int abortAt) : m_nAbortAt(abortAt) {}
    int m_nPolls = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM, LPARAM) override
    {
        if (message != WM_LEARNER_POLL) return 0;
        ++m_nPolls;
        if (m_nPolls == m_nAbortAt || m_nPolls >= kLearnPollLimit) CIrLearner::AbortLearnTask();
        return 0;
    }

private:
    int m_nAbortAt;
};

// A small S-record file the upload sends, written once per process.
inline const std::string& FirmwarePath()
{
    static const std::string path = [] {
        char name[] = "/tmp/irlearner-fuzz-fw-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd < 0) std::abort();
        static const char kRecords[] = "S00600004844521B\r\n"
                                       "S1130000285F245F2212226A000424290008237C2A\r\n"
                                       "S9030000FC\r\n";
        if (::write(fd, kRecords, sizeof kRecords - 1) != static_cast<ssize_t>(sizeof kRecords - 1)) std::abort();
        ::close(fd);
        static std::string keep = name;
        std::atexit([] { ::unlink(keep.c_str()); });
        return std::string(name);
    }();
    return path;
}

// One session over whatever serial backend is installed; an empty result
// when every check held. outcomes, when given, collects "call status" words.
inline std::string RunSession(const COptions& opt, std::string* outcomes = nullptr)
{
    using namespace FuzzChecks;
    ResetFlags();
    int lengthyOps = 0;
    const LengthyOpHandler previousLengthy = SetLengthyOpHandler([&](HWND) {
        if (++lengthyOps == opt.nProcessAbortAt) CIrLearner::AbortLearnTask();
    });
    DialogRunner previousRunner;
    if (opt.nDialog != 0)
        previousRunner = SetDialogRunner([&](CDialog& dialog) -> INT_PTR {
            dialog.SetControlValue(8006, opt.nDialog == 1 ? 0 : 1);
            dialog.SetControlValue(8005, opt.nDialog == 3 ? 1 : 0);
            return IDOK;
        });

    std::string problem;
    {
        CIrLearner learner;
        CIrLearner::tagPreferences prefs{};
        CIrLearner::tagPortSettings port{};
        learner.GetPrefDefaults(&prefs, &port);
        prefs.bAutoSampleRate = opt.nSampleRate == 0;
        prefs.nSampleRate = opt.nSampleRate == 0 ? 2 : opt.nSampleRate;
        prefs.nSignalOptimization = opt.nSignalOptimization;
        port.nComPort = 1;

        auto check = [&](const std::string& p) { problem = Join(problem, p); };
        auto note = [&](const char* call) {
            if (outcomes)
                *outcomes +=
                    std::string(outcomes->empty() ? "" : " ") + call + "=" + std::to_string(learner.m_nLastError);
        };

        auto detect = [&]() -> bool {
            const int result = learner.OpenPort(1);
            note("OpenPort");
            check(StatusIn("OpenPort", result, {100, 101, 102, 0, VPT_ERR_BUSY}));
            check(FlagsFree("OpenPort"));
            if (result != IRL_SUCCESS) return false;
            CStringArray lines;
            learner.GetHardwareVersion(&lines, learner.m_prefs.nHardwareType);
            note("GetHardwareVersion");
            check(StatusIn("GetHardwareVersion", learner.m_nLastError, {100, 102}));
            if (lines.GetSize() > 3) check("GetHardwareVersion: more than three lines");
            return true;
        };
        auto preset = [&] {
            prefs.nHardwareType = opt.nHardwareType;
            learner.SetPrefs(&prefs, &port);
            learner.m_prefs.bExtendedCapture = opt.bExtendedCapture;
            LinkWords::OpenLine(1, LinkWords::kStartBaud); // the rate a recorded device model starts at
        };
        auto learnAndProcess = [&]() -> CIrSubFnObj* {
            CHostWindow host(opt.nLearnAbortAt);
            const int learned = learner.Learn(&host);
            note("Learn");
            check(StatusIn("Learn", learner.m_nLastError, {100, 102, 108, 112}));
            check(FlagsFree("Learn"));
            if (learned != (learner.m_nLastError == 100 || learner.m_nLastError == 108))
                check("Learn: result " + std::to_string(learned) + " with status " +
                      std::to_string(learner.m_nLastError));
            ResetFlags();
            if (learned != 1 || learner.m_nLastError != IRL_SUCCESS) return nullptr;
            CIrSubFnObj* obj = learner.Process(0x5A, opt.bNoRepeatSearch);
            note("Process");
            const int status = learner.m_nLastError;
            check(StatusIn("Process", status, {100, 102, 103, 104, 105, 108}));
            check(FlagsFree("Process"));
            ResetFlags();
            if ((obj != nullptr) != (status == 100 || status == 105))
                check("Process: object " + std::string(obj ? "returned" : "missing") + " with status " +
                      std::to_string(status));
            if (obj) {
                if (const std::string p = LearnedObjectProblem(*obj); !p.empty()) check("Process: " + p);
                if (obj->m_nCallerByte != 0x5A) check("Process: caller's byte lost");
            }
            return obj;
        };
        auto transmit = [&](CIrSubFnObj* subFn) {
            const int started = learner.DAVOK_StartTestContinuous(subFn, 0);
            note("DAVOK_StartTestContinuous");
            check(StatusIn("DAVOK_StartTestContinuous", learner.m_nLastError, {100, 102, 106, 110, 111}));
            if (started != (learner.m_nLastError == 100)) check("DAVOK_StartTestContinuous: result and status differ");
            const int stopped = learner.DAVOK_StopTestContinuous();
            note("DAVOK_StopTestContinuous");
            check(StatusIn("DAVOK_StopTestContinuous", learner.m_nLastError, {100, 102}));
            if (stopped != (learner.m_nLastError == 100)) check("DAVOK_StopTestContinuous: result and status differ");

            CIrMgr mgr;
            auto* fn = new CIrFnObj;
            const CString name("Power");
            fn->SetFnName(&name);
            auto* stored = new CIrSubFnObj;
            stored->m_nCarrierCode = 105;
            stored->m_nIntroPairs = 1;
            stored->m_nRepeatPairs = 1;
            for (UINT v : {22u, 64u}) stored->m_timingTable.Add(v);
            for (UINT v : {1u, 0u, 0u, 1u}) stored->m_indexSequence.Add(v);
            fn->m_subFnObjList.AddTail(stored);
            mgr.m_fnList.AddTail(fn);
            learner.InitializeTestSession();
            for (int multi : {0, 0, 1}) {
                const int sent = learner.StartTestContinuous(&mgr, fn, multi, nullptr);
                note("StartTestContinuous");
                check(StatusIn("StartTestContinuous", learner.m_nLastError, {100, 102}));
                if (sent != (learner.m_nLastError == 100)) check("StartTestContinuous: result and status differ");
            }
            if (learner.StopTestContinuous() != 1) check("StopTestContinuous: result not 1");
            check(FlagsFree("transmission"));
        };
        auto upgrade = [&] {
            CString path(FirmwarePath().c_str());
            CProgressCtrl progress;
            const int result = learner.UpgradeFirmware(&path, &progress, 1);
            note("UpgradeFirmware");
            check(StatusIn("UpgradeFirmware", learner.m_nLastError, {100, 101, 102, 112, 113, 114, 0, VPT_ERR_BUSY}));
            if (result != (learner.m_nLastError == 100)) check("UpgradeFirmware: result and status differ");
            if (progress.GetStepCount() > 3) check("UpgradeFirmware: more steps than lines");
            check(FlagsFree("UpgradeFirmware"));
        };

        switch (opt.nOperation) {
        case kSession: {
            learner.SetPrefs(&prefs, &port);
            if (!detect()) break;
            CIrSubFnObj* obj = learnAndProcess();
            if (obj) transmit(obj);
            delete obj;
            learner.ClosePort();
            break;
        }
        case kLearnProcess:
            preset();
            delete learnAndProcess();
            break;
        case kTransmit: {
            preset();
            CIrSubFnObj subFn;
            subFn.m_nCarrierCode = 105;
            subFn.m_nIntroPairs = 1;
            subFn.m_nRepeatPairs = 2;
            for (UINT v : {22u, 64u, 342u}) subFn.m_timingTable.Add(v);
            for (UINT v : {2u, 1u, 0u, 1u, 0u, 0u}) subFn.m_indexSequence.Add(v);
            transmit(&subFn);
            break;
        }
        case kUpgrade:
            learner.SetPrefs(&prefs, &port);
            upgrade();
            break;
        case kDetect:
            learner.SetPrefs(&prefs, &port);
            detect();
            learner.ClosePort();
            break;
        }
    }
    SetLengthyOpHandler(previousLengthy);
    SetDialogRunner(previousRunner);
    ResetFlags();
    return problem;
}

inline std::string Run(const std::uint8_t* data, std::size_t size, std::string* outcomes = nullptr)
{
    if (size < 3) return {};
    const COptions opt = COptions::From(data[0], data[1], data[2]);
    CVirtualClock clock(opt.bNearMidnight ? 23 : 12, opt.bNearMidnight ? 59 : 0, opt.bNearMidnight ? 58 : 0, 0);
    CScopedClock scopedClock(&clock);
    CFuzzLine line(clock, data + 3, size - 3);
    std::string problem = RunSession(opt, outcomes);
    if (line.IsOpen()) problem = FuzzChecks::Join(problem, "the port was left open after the learner was deleted");
    return problem;
}

} // namespace DeviceReplies
