// The learner and the remote files as `irlearner serve` offers them to its
// server: one operation at a time, each opening the port as the commands
// do and closing it after, learning through the learn run, sending a key
// prepared as `send` prepares it, and remotes through the command's locked,
// atomic writer. What happens is published to the server's event hub.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "cli/Cli.h"
#include "ircode/LearnedCode.h"
#include "web/EventHub.h"
#include "web/WebBackend.h"

class CServeBackend : public IWebBackend {
public:
    CServeBackend(const CGlobalOptions& global, CEventHub& hub);
    ~CServeBackend() override;
    CServeBackend(const CServeBackend&) = delete;
    CServeBackend& operator=(const CServeBackend&) = delete;

    std::string Running() const override;
    CServiceResult Detect() override;
    CServiceResult Ports() override;
    CServiceResult ChoosePort(const std::string& path) override;
    CServiceResult Learn(const CWebLearnRequest& request) override;
    CServiceResult CancelLearn() override;
    CServiceResult Send(const ircode::CRemoteKey& key, const std::string& what,
                        const CWebSendRequest& request) override;
    CServiceResult Stop() override;
    void Shutdown() override;

    const ircode::CProtocolSet& Protocols() const override;
    bool LoadRemote(const std::string& path, ircode::CRemote& remote, std::string& error) override;
    bool UpdateRemote(const std::string& path, const std::function<bool(ircode::CRemote&, std::string&)>& change,
                      ircode::CFormatNotes& notes, std::string& error) override;
    bool SaveKey(const std::string& path, const ircode::CRemoteKey& key, bool replace, ircode::CFormatNotes& notes,
                 std::string& error) override;

private:
    struct CSendPlan {
        ircode::CLearnedCode code;
        int nFrameByte = 0;
        double dSeconds = 0;      // how long the learner sends before it is stopped
        std::string strToggleKey; // a toggle protocol's code, whose toggle is kept once sent
        long long nToggle = 0;
        std::string strWhat;
    };

    // Takes the learner for the operation; false (busy set) when another holds it.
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
