#include "cli/LearnRun.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <unistd.h>

#include "cli/Interrupt.h"
#include "cli/TerminalDialog.h"
#include "cli/core/SubFnCopy.h"
#include "platform/LengthyOp.h"

namespace {

// The host window the learner reports to while it waits for the remote.
class CLearnWindow : public CWnd {
public:
    explicit CLearnWindow(const CGlobalOptions& global)
        : m_bShow(!global.bQuiet), m_bLive(!global.bQuiet && ::isatty(STDERR_FILENO))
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
            if (CInterrupt::Requested() && !m_bAbortAsked) {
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
    CScopedAbortOnInterrupt()
        : m_previous(SetLengthyOpHandler([](HWND) {
              if (CInterrupt::Requested()) CIrLearner::AbortLearnTask();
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

} // namespace

CLearnResult LearnCode(CLearnerSession& session, const CLearnRequest& request)
{
    CIrLearner& learner = session.Learner();
    CLearnResult result;
    CScopedAbortOnInterrupt abortOnInterrupt;
    CScopedDialogRunner runner(RunnerFor(request.eAnswer));
    {
        CLearnWindow window(session.Global());
        const int learned = learner.Learn(&window);
        window.EndLine();
        result.nStatus = learner.m_nLastError;
        if (!learned || result.nStatus != IRL_SUCCESS) return result;
    }
    PrintNote(session.Global(), "signal captured; reading it");
    std::unique_ptr<CIrSubFnObj> subFn(learner.Process(0, request.bNoRepeatSearch ? 1 : 0));
    result.nStatus = learner.m_nLastError;
    if (subFn) {
        result.bHasCode = true;
        result.code = FromSubFn(*subFn);
    }
    return result;
}
