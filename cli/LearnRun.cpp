#include "cli/LearnRun.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

#include "cli/Interrupt.h"
#include "cli/TerminalDialog.h"
#include "fnmodel/SubFnCopy.h"
#include "ircode/SignalCode.h"
#include "ircode/formats/KeySignal.h"
#include "ircode/protocols/Protocols.h"
#include "platform/LengthyOp.h"
#include "platform/Profile.h"
#include "session/Capture.h"

using namespace ircode;

namespace {

// The host window the learner reports to while it waits for the remote.
class CLearnWindow : public CWnd {
public:
    CLearnWindow(const CGlobalOptions& global, const CLineWatch& watch)
        : m_watch(watch), m_bShow(!global.bQuiet), m_bLive(!global.bQuiet && ::isatty(STDERR_FILENO))
    {
    }
    ~CLearnWindow() override { EndLine(); }

    void EndLine()
    {
        if (m_bLineOpen) std::fputs(m_bLive ? "\r\033[K" : "", stderr);
        m_bLineOpen = false;
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM, LPARAM) override
    {
        if (message == WM_LEARNER_ARMED) {
            m_armedAt = Clock::now();
            if (m_bShow) {
                std::fputs(kWaiting, stderr);
                std::fputs(m_bLive ? "" : "\n", stderr);
                std::fflush(stderr);
                m_bLineOpen = m_bLive;
            }
        } else if (message == WM_LEARNER_POLL) {
            // The library passes over port faults while it waits; the host
            // sees the line and ends the wait when the learner is gone.
            if ((CInterrupt::Requested() || m_watch.LineGone()) && !m_bAbortAsked) {
                m_bAbortAsked = true;
                CIrLearner::AbortLearnTask();
            }
            if (m_bLineOpen) ShowElapsed();
            // The host sets the pace of the wait: resting a few milliseconds
            // a pass keeps a person's wait for the remote nearly free, and
            // Ctrl-C still cuts the rest short.
            CInterrupt::Rest(kPollRestMs);
        }
        return 0;
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr int kPollRestMs = 10;
    static constexpr const char* kWaiting =
        "waiting for a signal: aim the remote at the learner and press a key (Ctrl-C cancels)";

    void ShowElapsed()
    {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - m_armedAt).count();
        if (seconds == m_nShownSeconds) return;
        m_nShownSeconds = seconds;
        std::fprintf(stderr, "\r%s  %llds", kWaiting, static_cast<long long>(seconds));
        std::fflush(stderr);
    }

    const CLineWatch& m_watch;
    const bool m_bShow, m_bLive;
    bool m_bLineOpen = false;
    bool m_bAbortAsked = false;
    Clock::time_point m_armedAt = Clock::now();
    long long m_nShownSeconds = -1;
};

// Ctrl-C while the capture is read or analysed: the learner's keep-alive
// call is where the host gets to ask for the abort.
class CScopedAbortOnInterrupt {
public:
    explicit CScopedAbortOnInterrupt(const CLineWatch& watch)
        : m_previous(SetLengthyOpHandler([&watch](HWND) {
              if (CInterrupt::Requested() || watch.LineGone()) CIrLearner::AbortLearnTask();
          }))
    {
    }
    ~CScopedAbortOnInterrupt() { SetLengthyOpHandler(std::move(m_previous)); }
    CScopedAbortOnInterrupt(const CScopedAbortOnInterrupt&) = delete;
    CScopedAbortOnInterrupt& operator=(const CScopedAbortOnInterrupt&) = delete;

private:
    LengthyOpHandler m_previous;
};

DialogRunner RunnerFor(ETransmissionAnswer answer)
{
    switch (answer) {
    case ETransmissionAnswer::Continuous: return FixedTransmissionAnswer(true);
    case ETransmissionAnswer::Single: return FixedTransmissionAnswer(false);
    case ETransmissionAnswer::Ask: break;
    }
    // With no terminal to ask on, the question ends as a closed dialog does.
    if (!::isatty(STDIN_FILENO)) return DialogRunner();
    return RunTerminalDialog;
}

constexpr const char* kSection = "IR Learner";

// The transmission-type choices a host keeps for the learner between runs.
struct CKeptChoice {
    const char* pszKey;
    int CIrLearner::tagPreferences::*pField;
    bool bAnswer; // part of the dialog's answer, not kept when the command line gives it
};
constexpr CKeptChoice kKeptChoices[] = {
    {"DontAsk", &CIrLearner::tagPreferences::bDontAsk, true},
    {"Continuous", &CIrLearner::tagPreferences::bContinuous, true},
    // Kept for the record; SetPrefs leaves this one to the learner, which
    // decides it again from each capture.
    {"ExtendedCapture", &CIrLearner::tagPreferences::bExtendedCapture, false},
};

// Before the learn: the kept choices, or with an answer given on the command
// line, the question asked (of the fixed answer) whatever was kept.
void LoadChoices(CIrLearner& learner, const CLearnRequest& request)
{
    CIrLearner::tagPreferences prefs;
    CIrLearner::tagPortSettings port;
    learner.GetPrefs(&prefs, &port);
    if (request.bKeepChoices)
        for (const CKeptChoice& choice : kKeptChoices)
            prefs.*choice.pField = Profile::GetInt(kSection, choice.pszKey, prefs.*choice.pField) != 0 ? 1 : 0;
    if (request.eAnswer != ETransmissionAnswer::Ask) prefs.bDontAsk = 0;
    learner.SetPrefs(&prefs, &port);
}

// After the learn: the choices that changed go into the profile.
void SaveChoices(CIrLearner& learner, const CLearnRequest& request, const CGlobalOptions& global)
{
    if (!request.bKeepChoices) return;
    CIrLearner::tagPreferences prefs;
    CIrLearner::tagPortSettings port;
    learner.GetPrefs(&prefs, &port);
    std::vector<std::pair<std::string, int>> changed;
    for (const CKeptChoice& choice : kKeptChoices) {
        if (choice.bAnswer && request.eAnswer != ETransmissionAnswer::Ask) continue;
        const int value = prefs.*choice.pField != 0 ? 1 : 0;
        if (Profile::GetInt(kSection, choice.pszKey, -1) != value) changed.emplace_back(choice.pszKey, value);
    }
    if (changed.empty()) return;
    if (const int error = Profile::WriteInts(kSection, changed); error != 0)
        PrintError("cannot store the learner's choices in the profile " + Profile::GetPath() + ": " +
                   std::strerror(error));
    else if (prefs.bDontAsk != 0 && request.eAnswer == ETransmissionAnswer::Ask)
        PrintNote(global, "the answer is kept: the question is not asked again (`" + PrefsCommand("reset") +
                              "` asks it again)");
}

} // namespace

std::string RepeatSplitWarning(const CLearnResult& result)
{
    if (!result.bHasCode || result.capture.IsEmpty()) return "";
    const CProtocolSet& protocols = CommandProtocols();
    if (!protocols.Decode(SignalFromLearned(result.code)).empty()) return "";
    const std::vector<CProtocolMatch> captured = protocols.Decode(result.capture);
    if (captured.empty()) return "";
    int intro = 0, repeat = 0;
    SplitPairs(result.code, intro, repeat);
    const size_t pairs = (result.capture.introUs.size() + 1) / 2;
    return "the capture decodes as " + DescribeMatch(captured.front()) + " but the learned code does not: the " +
           "learner's repeat search kept " + std::to_string(intro + repeat) + " of its " + std::to_string(pairs) +
           " pairs (" + std::to_string(intro) + " sent once, " + std::to_string(repeat) +
           " repeated); learn it again with --no-repeat (the whole capture, sent once), or hold the key until "
           "the learner has seen it repeat";
}

CLearnResult LearnCode(CLearnerSession& session, const CLearnRequest& request)
{
    CIrLearner& learner = session.Learner();
    CLearnResult result;
    CScopedAbortOnInterrupt abortOnInterrupt(session.Watch());
    CScopedDialogRunner runner(RunnerFor(request.eAnswer));
    LoadChoices(learner, request);
    {
        CLearnWindow window(session.Global(), session.Watch());
        const int learned = learner.Learn(&window);
        window.EndLine();
        result.nStatus = learner.m_nLastError;
        result.bLineGone = session.Watch().LineGone();
        if (!learned || result.nStatus != IRL_SUCCESS) return result;
    }
    PrintNote(session.Global(), "signal captured; reading it");
    std::unique_ptr<CIrSubFnObj> subFn(learner.Process(0, request.bNoRepeatSearch ? 1 : 0));
    result.nStatus = learner.m_nLastError;
    result.bLineGone = session.Watch().LineGone();
    if (subFn) {
        result.bHasCode = true;
        result.code = FromSubFn(*subFn);
        result.capture = CaptureOf(learner);
    }
    if (!result.bLineGone && result.nStatus != IRL_ERR_ABORT) SaveChoices(learner, request, session.Global());
    return result;
}
