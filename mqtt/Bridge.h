// The MQTT bridge: the learner's shared session on one side (each press
// published once with its carrier, decode and frames, and fired as the
// stored key it matches), the broker on the other (emitter commands and
// button presses sent between captures, discovery, availability), and both
// kept up through a broker that goes away and a learner that is unplugged.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mqtt/Discovery.h"
#include "mqtt/MqttLink.h"
#include "mqtt/RemoteKeys.h"
#include "session/LearnerLoop.h"

struct CBridgeConfig {
    CBridgeTopics topics;
    std::string strRemotesDir;
    int nMaxWaitMs = 2000;   // a command that waits longer behind a send is dropped
    int nRetryPortMs = 3000; // how often a learner that went away is looked for
    int nRescanMs = 5000;    // how often the remotes folder is looked at
};

// What the command gives the bridge: the learner and how to open it, the
// stop request, and how a stored key is made ready to send as `send` does.
struct CBridgeHost {
    bool bOpen = false; // the learner is open already
    CIrLearner* pLearner = nullptr;
    CLineWatch* pWatch = nullptr;
    const ircode::CProtocolSet* pProtocols = nullptr;
    std::function<bool(std::string& why)> open; // opens the learner on its port (again after it went away)
    std::function<void()> close;
    std::function<bool()> stopRequested;
    std::function<bool(const CStoredKey& key, CSendRequest& request, std::string& why)> prepareKey;
    std::function<void(const std::string& line)> log; // a line for standard error
};

class CMqttBridge : public IMqttHandler, public ILearnerEvents {
public:
    CMqttBridge(const CBridgeConfig& config, const CMqttSettings& settings, CBridgeHost& host);
    ~CMqttBridge() override;

    // Until a stop is requested; the learner left idle and offline published.
    // False with why when the broker settings cannot be used.
    bool Run(std::string& why);

    // IMqttHandler, on the network thread.
    void OnConnected() override;
    void OnRefused(const std::string& why) override;
    void OnMessage(const std::string& topic, const std::string& payload, bool retained) override;
    // ILearnerEvents, on the learner's thread.
    void OnPress(const CKeyPress& press) override;
    void OnFailure(const CCaptureFailure& failure) override;

private:
    void Refuse(const std::string& topic, const std::string& why);
    void SendCode(const std::string& topic, CSendRequest request);
    void EmitterCommand(const std::string& topic, const std::string& payload);
    void ButtonPress(const std::string& topic, const std::string& slug);
    void PublishDiscovery();
    void Rescan(bool force);
    void RescanLoop();
    bool WaitStop(int ms);
    std::string ModelText();

    CBridgeConfig m_config;
    CBridgeHost& m_host;
    CMqttLink m_link;
    std::mutex m_mutex; // the keys, the published buttons, the loop and the availability
    std::vector<CStoredKey> m_keys;
    std::vector<std::string> m_published; // button slugs whose config is out
    std::string m_strSignature;
    CLearnerLoop* m_pLoop = nullptr;
    bool m_bOnline = false;
    std::string m_strRefused; // the broker's last refusal, logged once
    std::mutex m_stopMutex;
    std::condition_variable m_stopWake;
    bool m_bStopping = false;
    std::thread m_rescan;
};
