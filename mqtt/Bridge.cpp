#include "mqtt/Bridge.h"

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>

#include "ircode/formats/KeySignal.h"
#include "ircode/formats/MatchText.h"
#include "mqtt/EmitterCommand.h"
#include "session/SendTiming.h"

using namespace ircode;

namespace {

std::string Prefixed(const std::string& text, const std::string& prefix)
{
    return text.rfind(prefix, 0) == 0 ? text.substr(prefix.size()) : std::string();
}

} // namespace

CMqttBridge::CMqttBridge(const CBridgeConfig& config, const CMqttSettings& settings, CBridgeHost& host)
    : m_config(config), m_host(host), m_link(settings, *this)
{
}

CMqttBridge::~CMqttBridge()
{
    {
        std::lock_guard<std::mutex> lock(m_stopMutex);
        m_bStopping = true;
    }
    m_stopWake.notify_all();
    if (m_rescan.joinable()) m_rescan.join();
}

void CMqttBridge::Refuse(const std::string& topic, const std::string& why)
{
    m_host.log(topic + ": " + why + "; nothing sent");
    m_link.Publish(m_config.topics.Error(), nlohmann::json{{"topic", topic}, {"error", why}}.dump(), false);
}

void CMqttBridge::SendCode(const std::string& topic, CSendRequest request)
{
    request.nMaxWaitMs = m_config.nMaxWaitMs;
    request.done = [this, topic](int status, const std::string& why) {
        if (status != IRL_SUCCESS) Refuse(topic, why);
    };
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_pLoop) {
        Refuse(topic, "the learner is offline");
        return;
    }
    m_pLoop->Send(std::move(request));
}

void CMqttBridge::EmitterCommand(const std::string& topic, const std::string& payload)
{
    CEmitterCommand command;
    std::string why;
    if (!ParseEmitterCommand(payload, command, why)) {
        Refuse(topic, why);
        return;
    }
    // Frames sent back to back need a gap after their last mark.
    if (command.nRepeatCount > 0 && EndsWithMark(command.signal.introUs))
        command.signal.introUs.push_back(DefaultGapUs(command.signal));
    CRemoteKey key;
    key.named.signal = command.signal;
    CSendRequest request;
    CBuildReport report;
    if (!LearnedOfKey(key, *m_host.pProtocols, request.code, why, &report)) {
        Refuse(topic, "the learner cannot carry it: " + why);
        return;
    }
    if (!report.farMoves.empty()) {
        Refuse(topic, "grouping its " + std::to_string(report.nDistinctBefore) + " distinct durations into " +
                          std::to_string(request.code.timingTable.size()) +
                          " would move some by more than 12.5 %: the learner would send a distorted signal");
        return;
    }
    request.dSendMs = FrameMs(request.code, command.nRepeatCount);
    SendCode(topic, std::move(request));
}

void CMqttBridge::ButtonPress(const std::string& topic, const std::string& slug)
{
    CStoredKey key;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = std::find_if(m_keys.begin(), m_keys.end(),
                                        [&slug](const CStoredKey& each) { return each.strSlug == slug; });
        if (found == m_keys.end()) {
            Refuse(topic, "no stored key '" + slug + "'");
            return;
        }
        key = *found;
    }
    CSendRequest request;
    std::string why;
    if (!m_host.prepareKey(key, request, why)) {
        Refuse(topic, key.strRemote + " " + key.strKey + ": " + why);
        return;
    }
    SendCode(topic, std::move(request));
}

void CMqttBridge::OnMessage(const std::string& topic, const std::string& payload, bool retained)
{
    const CBridgeTopics& topics = m_config.topics;
    if (topic == topics.EmitterCommand()) {
        // A retained command is an old one: it is not sent.
        if (!retained) EmitterCommand(topic, payload);
        return;
    }
    if (const std::string slug = Prefixed(topic, topics.Button("")); !slug.empty()) {
        if (retained) return;
        if (payload != kPress) {
            Refuse(topic, "a button takes " + std::string(kPress) + ", not '" + payload.substr(0, 40) + "'");
            return;
        }
        ButtonPress(topic, slug);
        return;
    }
    // A button config left from an earlier run whose key is gone: emptied,
    // which removes the entity.
    if (retained && !payload.empty() && TopicMatches(topics.ButtonConfig("+"), topic)) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (std::none_of(m_keys.begin(), m_keys.end(),
                         [&](const CStoredKey& key) { return topics.ButtonConfig(key.strSlug) == topic; }))
            m_link.Publish(topic, "", true);
    }
}

void CMqttBridge::PublishDiscovery()
{
    std::vector<CRetained> configs;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        configs = DiscoveryConfigs(m_config.topics, m_keys);
    }
    for (const CRetained& config : configs) m_link.Publish(config.strTopic, config.strPayload, true);
}

void CMqttBridge::OnRefused(const std::string& why)
{
    if (why == m_strRefused) return;
    m_strRefused = why;
    m_host.log("the broker refused the connection (" + why + "); trying again");
}

void CMqttBridge::OnConnected()
{
    m_strRefused.clear();
    const CBridgeTopics& topics = m_config.topics;
    bool online;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        online = m_bOnline;
    }
    m_host.log("connected to the broker");
    m_link.Publish(topics.Availability(), online ? kOnline : kOffline, true);
    PublishDiscovery();
    m_link.Subscribe(topics.EmitterCommand());
    m_link.Subscribe(topics.Button("+"));
    m_link.Subscribe(topics.ButtonConfig("+"));
}

void CMqttBridge::Rescan(bool force)
{
    const std::string signature = FolderSignature(m_config.strRemotesDir);
    if (!force && signature == m_strSignature) return;
    m_strSignature = signature;
    std::vector<std::string> problems;
    std::vector<CStoredKey> keys = LoadRemotes(m_config.strRemotesDir, *m_host.pProtocols, problems);
    for (const std::string& problem : problems) m_host.log("remotes: " + problem);
    std::vector<std::string> gone;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const std::string& slug : m_published)
            if (std::none_of(keys.begin(), keys.end(), [&](const CStoredKey& key) { return key.strSlug == slug; }))
                gone.push_back(slug);
        m_keys = std::move(keys);
        m_published.clear();
        for (const CStoredKey& key : m_keys) m_published.push_back(key.strSlug);
    }
    for (const std::string& slug : gone) m_link.Publish(m_config.topics.ButtonConfig(slug), "", true);
    if (!force) PublishDiscovery();
}

void CMqttBridge::RescanLoop()
{
    while (!WaitStop(m_config.nRescanMs)) Rescan(false);
}

bool CMqttBridge::WaitStop(int ms)
{
    std::unique_lock<std::mutex> lock(m_stopMutex);
    return m_stopWake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_bStopping; });
}

std::string CMqttBridge::ModelText()
{
    CIrLearner::tagPreferences prefs;
    CIrLearner::tagPortSettings port;
    m_host.pLearner->GetPrefs(&prefs, &port);
    CStringArray lines;
    if (prefs.nHardwareType == 2) m_host.pLearner->GetHardwareVersion(&lines, 2);
    std::string model = "IR learner type " + std::to_string(prefs.nHardwareType);
    for (int i = 0; i < lines.GetSize(); ++i)
        model += std::string(i ? ", " : ": ") + static_cast<const char*>(lines[i]);
    return model;
}

void CMqttBridge::OnPress(const CKeyPress& press)
{
    const std::vector<CProtocolMatch> decoded = m_host.pProtocols->Decode(press.capture);
    nlohmann::json timings = nlohmann::json::array();
    for (size_t i = 0; i < press.capture.introUs.size(); ++i)
        timings.push_back(i % 2 ? -press.capture.introUs[i] : press.capture.introUs[i]);
    nlohmann::json state{{"timings", timings},
                         {"modulation", press.capture.nCarrierHz},
                         {"decoded", nlohmann::json::parse(DecodedJson(decoded))},
                         {"repeats", press.nFrames - 1},
                         {"frames", press.nFrames}};
    m_link.Publish(m_config.topics.ReceiverState(), state.dump(), false);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (const CStoredKey* key = MatchStoredKey(m_keys, decoded, press.capture))
        m_link.Publish(m_config.topics.Event(), nlohmann::json{{"event_type", EventType(*key)}}.dump(), false);
}

void CMqttBridge::OnFailure(const CCaptureFailure& failure)
{
    m_host.log("a capture failed with status " + std::to_string(failure.nStatus) + "; the learner is armed again");
}

bool CMqttBridge::Run(std::string& why)
{
    Rescan(true);
    // The first discovery names the learner's model when it answers now.
    std::string openWhy;
    bool learnerOpen = m_host.bOpen || m_host.open(openWhy);
    if (learnerOpen) m_config.topics.strModel = ModelText();
    if (!m_link.Start(why)) return false;
    m_rescan = std::thread([this] { RescanLoop(); });
    bool missingLogged = false;
    while (!m_host.stopRequested()) {
        if (!learnerOpen && !(learnerOpen = m_host.open(openWhy))) {
            if (m_host.stopRequested()) break;
            if (!missingLogged)
                m_host.log("the learner does not answer (" + openWhy + "); trying again every " +
                           std::to_string(m_config.nRetryPortMs / 1000) + " s");
            missingLogged = true;
            for (int waited = 0; waited < m_config.nRetryPortMs && !m_host.stopRequested(); waited += 50)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        missingLogged = false;
        const std::string model = ModelText();
        if (model != m_config.topics.strModel) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_config.topics.strModel = model;
            }
            PublishDiscovery();
        }
        CLearnerLoop loop(*m_host.pLearner, *m_host.pWatch, *this, m_host.pProtocols);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_pLoop = &loop;
            m_bOnline = true;
        }
        m_link.Publish(m_config.topics.Availability(), kOnline, true);
        m_host.log("the learner is online");
        m_host.pWatch->SetHook([this, &loop] {
            if (m_host.stopRequested()) loop.Stop();
        });
        const bool stopped = loop.Run();
        m_host.pWatch->SetHook(nullptr);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_pLoop = nullptr;
            m_bOnline = false;
        }
        if (stopped) break;
        m_link.Publish(m_config.topics.Availability(), kOffline, true);
        m_host.log("the learner went away; looking for it every " + std::to_string(m_config.nRetryPortMs / 1000) +
                   " s");
        m_host.close();
        learnerOpen = false;
    }
    {
        std::lock_guard<std::mutex> lock(m_stopMutex);
        m_bStopping = true;
    }
    m_stopWake.notify_all();
    if (m_rescan.joinable()) m_rescan.join();
    m_link.Publish(m_config.topics.Availability(), kOffline, true);
    m_link.Stop(2000);
    return true;
}
