// The learner session the services share: an open learner armed again and
// again, each key press delivered once (a key held across captures folded
// into one press with its frame count), failed captures reported, codes sent
// between captures, and a clean stop on request from any thread or a signal.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "ircode/LearnedCode.h"
#include "ircode/Signal.h"
#include "ircode/protocols/Protocols.h"
#include "learner/IrLearner.h"
#include "session/LineWatch.h"

// One key press, from its first capture.
struct CKeyPress {
    std::int64_t nAtUs = 0;                 // when the first capture was reported (the platform clock's time line)
    int nStatus = IRL_SUCCESS;              // 100, or 105: a code larger than the learner's size limit
    bool bAsked = false;                    // the learner asked continuous-or-once; taken as continuous
    ircode::CLearnedCode code;              // what Process made of the first capture
    ircode::CIrSignal capture;              // that capture in microseconds, with its measured carrier
    std::vector<ircode::CProtocolFit> fits; // its decode, best first; empty when no protocol names it
    int nFrames = 1;                        // frames the press held, over every capture it spanned
    int nCaptures = 1;                      // captures it spanned (more than one: held past the learner's buffer)
};

// A capture that gave no code (104, the link failing mid-report, ...).
struct CCaptureFailure {
    std::int64_t nAtUs = 0;
    int nStatus = 0;
};

// A code to send between captures.
struct CSendRequest {
    ircode::CLearnedCode code;
    int nFrameByte = 0;
    double dSendMs = 0;    // how long the learner transmits before it is stopped
    int nMaxWaitMs = 2000; // dropped when it waited longer than this behind other sends
    std::function<void(int status, const std::string& why)> done; // 100, or why it was not sent; loop thread
    std::int64_t nQueuedUs = 0;                                   // set by Send
};

class ILearnerEvents {
public:
    virtual ~ILearnerEvents() = default;
    // Each time the learner is armed and waiting for a key.
    virtual void OnArmed() {}
    virtual void OnPress(const CKeyPress& press) = 0;
    virtual void OnFailure(const CCaptureFailure& failure) { (void)failure; }
    // The line hung up or failed under a call: the loop returns.
    virtual void OnLineLost() {}
};

class CLearnerLoop {
public:
    // A key that goes on being held starts filling the next capture at once:
    // a capture that begins within this long of arming may continue the press
    // (a frame period, the gap after the last frame that a capture does not
    // measure, and the time the prompt takes to be seen).
    // A press whose capture filled the learner's buffer is delivered when the
    // next capture shows it over, or when no capture came in the time the
    // learner needs to fill one.
    static constexpr int kHoldSlackMs = 300;

    // The learner is open on the line watch's port; protocols decodes each
    // capture (null: no decode).
    CLearnerLoop(CIrLearner& learner, CLineWatch& watch, ILearnerEvents& events, const ircode::CProtocolSet* protocols);
    ~CLearnerLoop();
    CLearnerLoop(const CLearnerLoop&) = delete;
    CLearnerLoop& operator=(const CLearnerLoop&) = delete;

    // Arms, delivers and sends until Stop or the line is lost; the capture is
    // cancelled, any transmission stopped and the learner left at its prompt.
    // True when stopped, false when the line was lost.
    bool Run();
    // Any thread, or a signal handler (an atomic store and a pipe write):
    // the loop ends at its next look.
    void Stop();
    bool Stopping() const { return m_bStop.load(); }
    // Any thread: sent after the capture under way is cancelled (or the
    // press it holds delivered); while it is sent nothing is captured, so the
    // learner's own transmission is never reported as received.
    void Send(CSendRequest request);

private:
    class CLoopWindow;
    void Poll(std::int64_t armedUs);
    void Deliver();
    void SendQueued();
    bool Continues(const CKeyPress& next) const;
    bool HasQueued();
    void Rest(DWORD milliseconds);
    void Wake();

    CIrLearner& m_learner;
    CLineWatch& m_watch;
    ILearnerEvents& m_events;
    const ircode::CProtocolSet* m_pProtocols;
    std::atomic<bool> m_bStop{false};
    std::mutex m_queueMutex;
    std::deque<CSendRequest> m_queue;
    int m_wakePipe[2] = {-1, -1}; // wakes a resting poll: a send or a stop
    std::atomic<bool> m_bQueued{false};
    // The press not yet delivered: its last capture filled the buffer, so
    // the next capture may continue it.
    bool m_bPending = false;
    CKeyPress m_pending;
    std::int64_t m_nHoldWindowUs = 0; // after an arming, how long a capture that goes on with it may take
};
