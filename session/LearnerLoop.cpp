#include "session/LearnerLoop.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <unistd.h>

#include "fnmodel/SubFnCopy.h"
#include "platform/Clock.h"
#include "platform/Dialog.h"
#include "platform/LengthyOp.h"
#include "session/Capture.h"
#include "session/StatusText.h"

using namespace ircode;

namespace {

// The host sets the pace of the wait: a pass rests until the learner sends
// something, a send or a stop comes, or this long has passed (for the
// line's faults and the end of a held press).
constexpr DWORD kPollRestMs = 50;
// A capture that failed without the line failing is tried again after this.
constexpr DWORD kRetryRestMs = 500;
// How often a transmission looks at the line: an unplugged adapter shows as
// a failed read, and nothing else reads while the learner sends.
constexpr DWORD kSendLookMs = 5;

std::int64_t NowUs() { return CurrentClock().NowUs(); }

bool SameFit(const CProtocolFit& a, const CProtocolFit& b)
{
    return a.protocol == b.protocol && a.nParameters == b.nParameters &&
           std::equal(a.parameters.begin(), a.parameters.begin() + std::ptrdiff_t(a.nParameters), b.parameters.begin());
}

// A duration as the receiver's tolerance reads it: a fifth, and never less
// than the learner's resolution at its slowest sample rate.
bool Near(long measured, long expected)
{
    constexpr long kFloorUs = 100;
    return std::labs(measured - expected) <= std::max(kFloorUs, expected / 5);
}

// Puts a host hook in place for the loop's run and the previous one back.
template <typename THook, THook (*Set)(THook)>
class CScopedHook {
public:
    explicit CScopedHook(THook hook) : m_previous(Set(std::move(hook))) {}
    ~CScopedHook() { Set(std::move(m_previous)); }
    CScopedHook(const CScopedHook&) = delete;
    CScopedHook& operator=(const CScopedHook&) = delete;

private:
    THook m_previous;
};

// How long the learner takes to fill a capture with the code's repeat frame
// (its whole frame when it has none).
std::int64_t FullCaptureUs(const CLearnedCode& code, const CIrLearner& learner)
{
    int intro = 0, repeat = 0;
    SplitPairs(code, intro, repeat);
    const std::vector<long> durations = DurationsUs(code);
    const size_t first = repeat > 0 ? size_t(2 * intro) : 0;
    long long frameUs = 0;
    for (size_t i = first; i < durations.size(); ++i) frameUs += durations[i];
    const int framePairs = repeat > 0 ? repeat : intro;
    if (framePairs <= 0) return 0;
    return static_cast<std::int64_t>(frameUs) * (PairLimit(learner) + framePairs - 1) / framePairs;
}

} // namespace

// The host window the learner reports to while it is armed.
class CLearnerLoop::CLoopWindow : public CWnd {
public:
    explicit CLoopWindow(CLearnerLoop& loop) : m_loop(loop) {}
    std::int64_t ArmedUs() const { return m_nArmedUs; }

protected:
    LRESULT WindowProc(UINT message, WPARAM, LPARAM) override
    {
        if (message == WM_LEARNER_ARMED) {
            m_nArmedUs = NowUs();
            m_loop.m_events.OnArmed();
        } else if (message == WM_LEARNER_POLL) {
            // The library passes over port faults while it waits; the loop
            // ends the wait when the learner is gone, is to stop or to send.
            if ((m_loop.m_bStop.load() || m_loop.m_watch.LineGone() || m_loop.m_bQueued.load()) && !m_bAbortAsked) {
                m_bAbortAsked = true;
                CIrLearner::AbortLearnTask();
            }
            // A key still held fills the next capture from its arming on, and
            // the device says nothing until that capture ends: once a full
            // capture's time has passed with no report, the press is over.
            if (m_loop.m_bPending && NowUs() - m_nArmedUs > m_loop.m_nHoldWindowUs) m_loop.Deliver();
            m_loop.Rest(kPollRestMs);
        }
        return 0;
    }

private:
    CLearnerLoop& m_loop;
    std::int64_t m_nArmedUs = 0;
    bool m_bAbortAsked = false;
};

CLearnerLoop::CLearnerLoop(CIrLearner& learner, CLineWatch& watch, ILearnerEvents& events,
                           const CProtocolSet* protocols)
    : m_learner(learner), m_watch(watch), m_events(events), m_pProtocols(protocols)
{
    if (::pipe2(m_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) m_wakePipe[0] = m_wakePipe[1] = -1;
}

CLearnerLoop::~CLearnerLoop()
{
    for (int fd : m_wakePipe)
        if (fd >= 0) ::close(fd);
}

void CLearnerLoop::Stop()
{
    m_bStop.store(true);
    Wake();
}

void CLearnerLoop::Send(CSendRequest request)
{
    request.nQueuedUs = NowUs();
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_queue.push_back(std::move(request));
        m_bQueued.store(true);
    }
    Wake();
}

void CLearnerLoop::Wake()
{
    if (m_wakePipe[1] < 0) return;
    const char byte = 1;
    const ssize_t ignored = ::write(m_wakePipe[1], &byte, 1);
    (void)ignored;
}

void CLearnerLoop::Rest(DWORD milliseconds)
{
    // The virtual clock of the tests moves only when the code sleeps.
    const int fd = m_watch.Descriptor();
    if (dynamic_cast<CVirtualClock*>(&CurrentClock()) || fd < 0 || m_wakePipe[0] < 0) {
        Sleep(milliseconds);
        return;
    }
    if (m_watch.Buffered() > 0 || m_bQueued.load() || m_bStop.load()) return;
    pollfd fds[2] = {{fd, POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
    ::poll(fds, 2, static_cast<int>(milliseconds));
    if (fds[1].revents & POLLIN) {
        char bytes[64];
        while (::read(m_wakePipe[0], bytes, sizeof bytes) > 0) {
        }
    }
}

bool CLearnerLoop::HasQueued() { return m_bQueued.load(); }

void CLearnerLoop::Deliver()
{
    if (!m_bPending) return;
    m_bPending = false;
    m_events.OnPress(m_pending);
}

bool CLearnerLoop::Continues(const CKeyPress& next) const
{
    if (!m_pending.fits.empty() && !next.fits.empty() && SameFit(m_pending.fits.front(), next.fits.front()))
        return true;
    // A capture of the repeat frames alone (NEC's repeat codes): its first
    // frame is the press's repeat, its last space aside (the gap).
    int intro = 0, repeat = 0;
    SplitPairs(m_pending.code, intro, repeat);
    const std::vector<long> durations = DurationsUs(m_pending.code);
    const size_t first = repeat > 0 ? size_t(2 * intro) : 0;
    const size_t count = (repeat > 0 ? size_t(2 * repeat) : durations.size()) - 1;
    if (count == 0 || next.capture.introUs.size() < count || first + count > durations.size()) return false;
    for (size_t i = 0; i < count; ++i)
        if (!Near(next.capture.introUs[i], durations[first + i])) return false;
    return true;
}

void CLearnerLoop::SendQueued()
{
    for (;;) {
        std::optional<CSendRequest> request;
        {
            std::lock_guard<std::mutex> lock(m_queueMutex);
            if (m_queue.empty()) {
                m_bQueued.store(false);
                return;
            }
            request.emplace(std::move(m_queue.front()));
            m_queue.pop_front();
        }
        auto done = [&request](int status, const std::string& why) {
            if (request->done) request->done(status, why);
        };
        if (m_bStop.load() || m_watch.LineGone()) {
            done(IRL_ERR_ABORT, "the session stopped before it was sent");
            continue;
        }
        const std::int64_t waitedMs = (NowUs() - request->nQueuedUs) / 1000;
        if (waitedMs > request->nMaxWaitMs) {
            done(IRL_ERR_ABORT, "waited " + std::to_string(waitedMs) + " ms behind another send (limit " +
                                    std::to_string(request->nMaxWaitMs) + " ms); dropped");
            continue;
        }
        const std::unique_ptr<CIrSubFnObj> subFn = ToSubFn(request->code);
        if (!m_learner.DAVOK_StartTestContinuous(subFn.get(), request->nFrameByte)) {
            done(m_learner.m_nLastError, StatusText(m_learner, m_learner.m_nLastError));
            continue;
        }
        const std::int64_t endUs = NowUs() + std::int64_t(request->dSendMs * 1000);
        while (NowUs() < endUs && !m_bStop.load() && !m_watch.LineGone()) {
            vptReadChar(); // the learner says nothing while it sends: only a fault matters
            Sleep(static_cast<DWORD>(std::clamp<std::int64_t>((endUs - NowUs()) / 1000, 0, kSendLookMs)));
        }
        if (m_watch.LineGone()) {
            done(IRL_ERR_COMM, "the learner went away while it sent");
            continue;
        }
        if (!m_learner.DAVOK_StopTestContinuous()) {
            done(m_learner.m_nLastError, StatusText(m_learner, m_learner.m_nLastError));
            continue;
        }
        done(IRL_SUCCESS, "");
    }
}

bool CLearnerLoop::Run()
{
    // Nobody is there to answer the learner's question: it ends as a closed
    // dialog does (continuous), and the press says it was asked.
    bool asked = false;
    CScopedHook<DialogRunner, SetDialogRunner> dialog([&asked](CDialog&) -> INT_PTR {
        asked = true;
        return IDCANCEL;
    });
    // A line that fails while the capture is read ends the read; a stop
    // waits for it, so that the press is not lost and the learner is idle.
    CScopedHook<LengthyOpHandler, SetLengthyOpHandler> lengthy([this](HWND) {
        if (m_watch.LineGone()) CIrLearner::AbortLearnTask();
    });
    bool lost = false;
    while (!m_bStop.load() && !lost) {
        if (HasQueued()) {
            Deliver();
            SendQueued();
            lost = m_watch.LineGone();
            continue;
        }
        CLoopWindow window(*this);
        const int learned = m_learner.Learn(&window);
        const int status = m_learner.m_nLastError;
        if (m_watch.LineGone()) {
            lost = true;
            break;
        }
        if (status == IRL_ERR_ABORT) continue; // to stop, or to send
        if (!learned || status != IRL_SUCCESS) {
            Deliver();
            m_events.OnFailure({NowUs(), status});
            Sleep(kRetryRestMs);
            continue;
        }
        const std::int64_t reportedUs = NowUs();
        asked = false;
        const std::unique_ptr<CIrSubFnObj> subFn(m_learner.Process(0, 0));
        const int processed = m_learner.m_nLastError;
        if (m_watch.LineGone()) {
            lost = true;
            break;
        }
        if (!subFn) {
            Deliver();
            m_events.OnFailure({reportedUs, processed});
            continue;
        }
        CKeyPress press;
        press.nAtUs = reportedUs;
        press.nStatus = processed;
        press.bAsked = asked;
        press.code = FromSubFn(*subFn);
        press.capture = CaptureOf(m_learner);
        if (m_pProtocols) m_pProtocols->DecodeFits(press.capture, press.fits);
        press.nFrames = FramesIn(press.code, m_learner.m_nPairCount);
        const bool full = CaptureFull(m_learner);
        const std::int64_t startUs = reportedUs - TotalUs(press.capture.introUs);
        if (m_bPending && startUs - window.ArmedUs() <= std::int64_t(kHoldSlackMs) * 1000 && Continues(press)) {
            m_pending.nFrames += press.nFrames;
            ++m_pending.nCaptures;
        } else {
            Deliver();
            m_pending = std::move(press);
            m_bPending = true;
            m_nHoldWindowUs = std::int64_t(kHoldSlackMs) * 1000 + FullCaptureUs(m_pending.code, m_learner);
        }
        if (!full) Deliver();
    }
    Deliver();
    std::deque<CSendRequest> left;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        left.swap(m_queue);
        m_bQueued.store(false);
    }
    for (CSendRequest& request : left)
        if (request.done) request.done(IRL_ERR_ABORT, "the session stopped before it was sent");
    if (lost) m_events.OnLineLost();
    return !lost;
}
