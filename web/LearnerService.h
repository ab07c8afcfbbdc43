// The one learner the server drives, one operation at a time: detection,
// a learn (armed until a key is pressed or it is cancelled), and a
// transmission that runs until its time is up or it is stopped. Each
// operation opens the port as the command does and closes it after, and
// reports what happens through the event hub.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/Cli.h"
#include "cli/LearnRun.h"
#include "ircode/LearnedCode.h"
#include "web/EventHub.h"

struct CServiceResult {
    int nHttp = 200;
    std::string strJson; // the answer's body
};

struct CSendPlan {
    CLearnedCode code;
    int nFrameByte = 0;
    double dSeconds = 0;      // how long the learner sends before it is stopped
    std::string strToggleKey; // a toggle protocol's code, whose toggle is kept once sent
    long long nToggle = 0;
    std::string strWhat; // "remote tv.json key power", for the events
};

class CLearnerService {
public:
    CLearnerService(const CGlobalOptions& global, CEventHub& hub);
    ~CLearnerService();
    CLearnerService(const CLearnerService&) = delete;
    CLearnerService& operator=(const CLearnerService&) = delete;

    // The operation that holds the learner: "" when idle.
    std::string Running() const;
    CServiceResult Detect();
    // Ports a learner may be on, and the one in use; a port chosen must be
    // one of them.
    CServiceResult Ports();
    CServiceResult ChoosePort(const std::string& path);
    // Arms the learner and answers when a key was pressed: learn's JSON.
    CServiceResult Learn(const CLearnRequest& request);
    CServiceResult CancelLearn();
    CServiceResult StartSend(CSendPlan plan);
    // Ends the transmission under way, or, with none, sends the stop frame
    // as `irlearner stop` does.
    CServiceResult Stop();
    // Ctrl-C or SIGTERM: a capture cancelled, a transmission stopped.
    void Shutdown();

private:
    // Takes the learner for the operation; false when another holds it.
    bool Claim(const std::string& name, CServiceResult& busy);
    void Release();
    void RunSend(CSendPlan plan);

    CGlobalOptions m_global; // the port chosen on the page replaces --port
    CEventHub& m_hub;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_strRunning;
    std::atomic<bool> m_bStopRequested{false};
    std::atomic<bool> m_bCancelRequested{false};
    std::thread m_sender;
};

// {"error": TEXT} with extra members given as "\"k\": v" text.
std::string ErrorJson(const std::string& message, const std::string& extra = "");
