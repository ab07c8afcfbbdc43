// An abort at every wait of Learn and Process: from the host's keep-alive
// handler where the wait keeps the host alive, and from another thread at
// every wait. A gate on the line holds the learner at the chosen wait until
// the other thread has asked for the abort, so the race is decided.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "tests/faults/FaultSupport.h"

namespace {

using namespace std::chrono_literals;

// What the host has sent since the gate was installed, and what it has read
// since its last write; where the learner is follows from these.
struct CLineState {
    std::string strSent;
    std::string strLastWrite;
    std::string strReadSinceWrite;
    int EscapesSent() const { return static_cast<int>(std::count(strSent.begin(), strSent.end(), '\x1b')); }
    bool LastWriteIs(const std::string& text) const { return strLastWrite == text; }
    bool LastWriteStartsWith(char ch) const { return !strLastWrite.empty() && strLastWrite[0] == ch; }
    int ReadCount(char ch) const
    {
        return static_cast<int>(std::count(strReadSinceWrite.begin(), strReadSinceWrite.end(), ch));
    }
};
using Where = bool (*)(const CLineState&);

// Holds the first poll at which `where` holds until an abort has been asked
// for (or, when no task can take one, a short while has passed).
class CAbortGate : public ISerialBackend {
public:
    CAbortGate(ISerialBackend& inner, Where where) : m_inner(inner), m_where(where), m_pPrevious(SetSerialBackend(this))
    {
    }
    ~CAbortGate() override { SetSerialBackend(m_pPrevious); }
    CAbortGate(const CAbortGate&) = delete;
    CAbortGate& operator=(const CAbortGate&) = delete;

    int Open(int port, int baud, char parity, int bits) override { return m_inner.Open(port, baud, parity, bits); }
    void Close() override { m_inner.Close(); }
    void Write(const char* data, std::size_t length) override
    {
        m_state.strSent.append(data, length);
        m_state.strLastWrite.assign(data, length);
        m_state.strReadSinceWrite.clear();
        m_inner.Write(data, length);
    }
    int Read() override
    {
        if (!m_bPassed && m_where && m_where(m_state)) {
            Hold();
            return VPT_NOTHING;
        }
        const int result = m_inner.Read();
        if (result >= 0) m_state.strReadSinceWrite += static_cast<char>(result);
        return result;
    }
    int CheckCts() override { return m_inner.CheckCts(); }

    // The learner's side: waits here until the abort came.
    void Hold()
    {
        m_bPassed = true;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bHeld = true;
        }
        m_cv.notify_all();
        const auto until = std::chrono::steady_clock::now() + 300ms;
        while (CIrLearner::s_bAbortRequested.load() == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(100us);
    }
    // The other thread's side: true once the learner is held.
    bool WaitHeld()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_for(lock, 20s, [this] { return m_bHeld; });
    }
    const CLineState& State() const { return m_state; }
    bool Passed() const { return m_bPassed; }

private:
    ISerialBackend& m_inner;
    Where m_where;
    ISerialBackend* m_pPrevious;
    CLineState m_state;
    bool m_bPassed = false;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bHeld = false;
};

// Calls AbortLearnTask from its own thread once the gate holds the learner.
class CAbortingThread {
public:
    explicit CAbortingThread(CAbortGate& gate)
        : m_thread([&gate, this] {
              if (gate.WaitHeld()) {
                  CIrLearner::AbortLearnTask();
                  m_bAsked = true;
              }
          })
    {
    }
    ~CAbortingThread() { m_thread.join(); }
    bool Asked() const { return m_bAsked; }

private:
    std::atomic<bool> m_bAsked{false};
    std::thread m_thread;
};

class AbortTest : public CFaultFixture {
protected:
    // A learner that has found the device, which holds the NEC key ready.
    std::unique_ptr<CIrLearner> ReadyLearner()
    {
        Replug("nec");
        auto learner = OpenLearner();
        ResetFlags();
        return learner;
    }
    // The row's afterwards: flags free, and the host's next steps work. A
    // request left pending would make the next wait of any call give up.
    void ExpectRecovered(CIrLearner& learner)
    {
        ExpectFlagsFree();
        ExpectNextLearnWorks(learner);
        ResetFlags();
    }
};

struct LearnWaitRow {
    const char* name;
    Where where;
    int firstAbortAtPoll; // the host cancels at this keep-alive first (0: no)
    int result;
    int status;
};

// Learn of a type-2 device at a fixed rate: wake, sample length, the two
// line feeds, the capture, and the prompt after an abort.
constexpr LearnWaitRow kLearnWaits[] = {
    {"wake prompt", [](const CLineState& s) { return s.EscapesSent() == 1 && s.strReadSinceWrite.empty(); }, 0, 0,
     IRL_ERR_COMM},
    {"sample-length prompt", [](const CLineState& s) { return s.LastWriteIs("M2\r"); }, 0, 0, IRL_ERR_COMM},
    {"first line feed", [](const CLineState& s) { return s.LastWriteIs("Y2\r") && s.ReadCount('\n') == 0; }, 0, 0,
     IRL_ERR_COMM},
    {"second line feed", [](const CLineState& s) { return s.LastWriteIs("Y2\r") && s.ReadCount('\n') == 1; }, 0, 0,
     IRL_ERR_COMM},
    {"capture", [](const CLineState& s) { return s.LastWriteIs("Y2\r") && s.ReadCount('\n') == 2; }, 0, 1,
     IRL_ERR_ABORT},
    {"prompt after an abort", [](const CLineState& s) { return s.EscapesSent() == 2 && s.strReadSinceWrite.empty(); },
     5, 0, IRL_ERR_COMM},
};

TEST_F(AbortTest, LearnFromAnotherThreadAtEveryWait)
{
    for (const LearnWaitRow& row : kLearnWaits) {
        SCOPED_TRACE(row.name);
        auto learner = ReadyLearner();
        CHeldKey nec; // nobody presses: the capture waits for the abort
        ASSERT_TRUE(Signals::Find("nec", nec));
        m_device.SetSignal(nec, -1);
        int result;
        {
            CAbortGate gate(m_watch, row.where);
            CAbortingThread aborter(gate);
            CFaultHost host(row.firstAbortAtPoll);
            result = learner->Learn(&host);
            EXPECT_TRUE(gate.Passed()) << "the learner never reached this wait";
        }
        EXPECT_EQ(result, row.result);
        EXPECT_EQ(learner->m_nLastError, row.status);
        ExpectRecovered(*learner);
    }
}

TEST_F(AbortTest, LearnFromTheKeepAliveHandler)
{
    auto learner = ReadyLearner();
    CHeldKey nec;
    ASSERT_TRUE(Signals::Find("nec", nec));
    m_device.SetSignal(nec, -1);
    CFaultHost host(50);
    EXPECT_EQ(learner->Learn(&host), 1);
    EXPECT_EQ(learner->m_nLastError, IRL_ERR_ABORT);
    EXPECT_EQ(host.m_nPolls, 50);
    ExpectRecovered(*learner);
}

struct ProcessWaitRow {
    const char* name;
    Where where;
    int status;
    bool bAfterFailedReading = false; // reached through an abort in the timed report first
};

// Process of a held NEC key on a fresh learner: the raw report for the
// carrier, its two prompts, the timed report and its prompt. A learner that
// never measured a carrier ends a failed measurement with 104.
constexpr ProcessWaitRow kProcessWaits[] = {
    {"line feed of the raw report",
     [](const CLineState& s) { return s.LastWriteIs("W\r") && s.strReadSinceWrite.empty(); }, IRL_ERR_TIMING},
    {"words of the raw report",
     [](const CLineState& s) { return s.LastWriteIs("W\r") && s.strReadSinceWrite.size() > 20; }, IRL_ERR_TIMING},
    {"first prompt after the raw report",
     [](const CLineState& s) { return s.EscapesSent() == 1 && s.strReadSinceWrite.empty(); }, IRL_ERR_TIMING},
    {"second prompt after the raw report",
     [](const CLineState& s) { return s.EscapesSent() == 2 && s.strReadSinceWrite.empty(); }, IRL_ERR_TIMING},
    {"line feed of the timed report",
     [](const CLineState& s) { return s.LastWriteStartsWith('Q') && s.strReadSinceWrite.empty(); }, IRL_ERR_RETRIEVE},
    {"words of the timed report",
     [](const CLineState& s) { return s.LastWriteStartsWith('Q') && s.strReadSinceWrite.size() > 20; },
     IRL_ERR_RETRIEVE},
    {"prompt after the timed report",
     [](const CLineState& s) { return s.EscapesSent() == 3 && s.strReadSinceWrite.empty(); }, IRL_ERR_RETRIEVE},
    {"prompt after the failed reading",
     [](const CLineState& s) { return s.EscapesSent() == 4 && s.strReadSinceWrite.empty(); }, IRL_ERR_RETRIEVE, true},
};

// Learns the held key, so that Process has a capture to read.
void LearnHeldKey(CIrLearner& learner)
{
    CFaultHost host;
    ASSERT_EQ(learner.Learn(&host), 1);
    ASSERT_EQ(learner.m_nLastError, IRL_SUCCESS);
}

TEST_F(AbortTest, ProcessFromAnotherThreadAtEveryWait)
{
    for (const ProcessWaitRow& row : kProcessWaits) {
        SCOPED_TRACE(row.name);
        auto learner = ReadyLearner();
        LearnHeldKey(*learner);
        // The failed reading's prompt is reached through an abort in the
        // timed report's words, asked for by the keep-alive handler.
        const bool afterFailure = row.bAfterFailedReading;
        CIrSubFnObj* learned;
        {
            CAbortGate gate(m_watch, row.where);
            int keepAlives = 0;
            CScopedLengthyOp keepAlive([&](HWND) {
                if (afterFailure && gate.State().LastWriteStartsWith('Q') && ++keepAlives == 30)
                    CIrLearner::AbortLearnTask();
            });
            CAbortingThread aborter(gate);
            learned = learner->Process(0, 0);
            EXPECT_TRUE(gate.Passed()) << "the learner never reached this wait";
        }
        EXPECT_EQ(learned, nullptr);
        delete learned;
        EXPECT_EQ(learner->m_nLastError, row.status);
        ExpectRecovered(*learner);
    }
}

TEST_F(AbortTest, ProcessFromTheKeepAliveHandler)
{
    struct Row {
        const char* name;
        char command; // the report being read when the handler aborts
        int status;
    };
    static constexpr Row kRows[] = {
        {"words of the raw report", 'W', IRL_ERR_TIMING},
        {"words of the timed report", 'Q', IRL_ERR_RETRIEVE},
    };
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        auto learner = ReadyLearner();
        LearnHeldKey(*learner);
        std::unique_ptr<CIrSubFnObj> learned;
        {
            CAbortGate watchOnly(m_watch, nullptr);
            int keepAlives = 0;
            CScopedLengthyOp keepAlive([&](HWND) {
                if (watchOnly.State().LastWriteStartsWith(row.command) && ++keepAlives == 30)
                    CIrLearner::AbortLearnTask();
            });
            learned.reset(learner->Process(0, 0));
            EXPECT_GE(keepAlives, 30);
        }
        EXPECT_EQ(learned, nullptr);
        EXPECT_EQ(learner->m_nLastError, row.status);
        ExpectRecovered(*learner);
    }
}

// The repeat search reads nothing from the line; its keep-alive calls are
// where the host (or another thread, while the host handles its messages)
// asks for the abort. The device comes back to its prompt: 108.
TEST_F(AbortTest, ProcessDuringTheRepeatSearch)
{
    for (const bool fromThread : {false, true}) {
        SCOPED_TRACE(fromThread ? "from another thread" : "from the keep-alive handler");
        auto learner = ReadyLearner();
        LearnHeldKey(*learner);
        std::unique_ptr<CIrSubFnObj> learned;
        {
            CAbortGate watchOnly(m_watch, nullptr);
            std::mutex mutex;
            std::condition_variable cv;
            bool inSearch = false;
            // After the timed report's prompt nothing but the search calls the keep-alive.
            CScopedLengthyOp keepAlive([&](HWND) {
                const CLineState& s = watchOnly.State();
                if (inSearch || s.EscapesSent() != 3 || s.ReadCount('>') == 0) return;
                if (!fromThread) {
                    CIrLearner::AbortLearnTask();
                    inSearch = true;
                    return;
                }
                std::unique_lock<std::mutex> lock(mutex);
                inSearch = true;
                cv.notify_all();
                cv.wait_for(lock, 20s, [] { return CIrLearner::s_bAbortRequested.load() != 0; });
            });
            std::thread aborter([&] {
                if (!fromThread) return;
                std::unique_lock<std::mutex> lock(mutex);
                if (cv.wait_for(lock, 20s, [&] { return inSearch; })) CIrLearner::AbortLearnTask();
                cv.notify_all();
            });
            learned.reset(learner->Process(0, 0));
            aborter.join();
            EXPECT_TRUE(inSearch) << "the repeat search made no keep-alive call";
        }
        EXPECT_EQ(learned, nullptr);
        EXPECT_EQ(learner->m_nLastError, IRL_ERR_ABORT);
        ExpectRecovered(*learner);
    }
}

} // namespace
