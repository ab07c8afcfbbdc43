#include "mqtt/MqttLink.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mosquitto.h>
#include <mutex>
#include <thread>

namespace {

constexpr int kKeepAliveS = 30;
constexpr unsigned kBackoffFirstS = 1, kBackoffLastS = 30;
constexpr int kQos = 1;

// libmosquitto's global set-up, once for the process.
void InitLibrary()
{
    static std::once_flag s_once;
    std::call_once(s_once, [] { mosquitto_lib_init(); });
}

} // namespace

bool ParseBrokerUrl(const std::string& url, CBrokerAddress& address, std::string& why)
{
    const struct {
        const char* pszScheme;
        bool bTls;
        int nPort;
    } kSchemes[] = {{"mqtt://", false, 1883}, {"mqtts://", true, 8883}};
    for (const auto& scheme : kSchemes) {
        const std::string prefix = scheme.pszScheme;
        if (url.rfind(prefix, 0) != 0) continue;
        std::string rest = url.substr(prefix.size());
        if (!rest.empty() && rest.back() == '/') rest.pop_back();
        address.bTls = scheme.bTls;
        address.nPort = scheme.nPort;
        std::string host = rest, port;
        if (!rest.empty() && rest.front() == '[') { // [v6 address]
            const size_t close = rest.find(']');
            host = close == std::string::npos ? "" : rest.substr(1, close - 1);
            const std::string after = close == std::string::npos ? "" : rest.substr(close + 1);
            if (!after.empty() && after.front() != ':') host.clear();
            if (!after.empty()) port = after.substr(1);
            if (!after.empty() && port.empty()) port = "-";
        } else if (const size_t colon = rest.find(':'); colon != std::string::npos) {
            host = rest.substr(0, colon);
            port = rest.substr(colon + 1);
            if (port.empty()) port = "-";
        }
        if (!port.empty()) {
            char* end = nullptr;
            const long value = std::strtol(port.c_str(), &end, 10);
            if (*end != '\0' || value < 1 || value > 65535) {
                why = "the port in '" + url + "' is not a number from 1 to 65535";
                return false;
            }
            address.nPort = static_cast<int>(value);
        }
        rest = host;
        if (rest.empty() || rest.find_first_of("/@?# ") != std::string::npos) {
            why = "no host in '" + url + "' (mqtt://HOST[:PORT] or mqtts://HOST[:PORT])";
            return false;
        }
        address.strHost = rest;
        return true;
    }
    why = "'" + url + "' is not mqtt://HOST[:PORT] or mqtts://HOST[:PORT]";
    return false;
}

bool TopicMatches(const std::string& pattern, const std::string& topic)
{
    size_t p = 0, t = 0;
    while (p < pattern.size()) {
        const size_t pEnd = pattern.find('/', p);
        const std::string level = pattern.substr(p, pEnd == std::string::npos ? std::string::npos : pEnd - p);
        if (level == "#") return true;
        if (t > topic.size()) return false;
        const size_t tEnd = topic.find('/', t);
        const std::string part = topic.substr(t, tEnd == std::string::npos ? std::string::npos : tEnd - t);
        if (level != "+" && level != part) return false;
        if ((pEnd == std::string::npos) != (tEnd == std::string::npos)) return false;
        if (pEnd == std::string::npos) return true;
        p = pEnd + 1;
        t = tEnd + 1;
    }
    return false;
}

struct CMqttLink::CState {
    CMqttSettings settings;
    IMqttHandler& handler;
    mosquitto* pClient = nullptr;
    std::atomic<bool> bConnected{false};
    std::atomic<int> nUnacknowledged{0}; // publishes the broker has not confirmed
    bool bStarted = false;

    CState(const CMqttSettings& s, IMqttHandler& h) : settings(s), handler(h) {}

    static void OnConnect(mosquitto*, void* self, int rc)
    {
        auto* state = static_cast<CState*>(self);
        if (rc != 0) { // refused: the library tries again after its delay
            state->handler.OnRefused(mosquitto_connack_string(rc));
            return;
        }
        state->bConnected.store(true);
        state->handler.OnConnected();
    }
    static void OnDisconnect(mosquitto*, void* self, int rc)
    {
        auto* state = static_cast<CState*>(self);
        state->bConnected.store(false);
        state->handler.OnDisconnected(rc);
    }
    static void OnPublish(mosquitto*, void* self, int) { static_cast<CState*>(self)->nUnacknowledged.fetch_sub(1); }
    static void OnMessage(mosquitto*, void* self, const mosquitto_message* message)
    {
        auto* state = static_cast<CState*>(self);
        const std::string payload(static_cast<const char*>(message->payload),
                                  message->payload ? static_cast<size_t>(message->payloadlen) : 0);
        state->handler.OnMessage(message->topic, payload, message->retain);
    }
};

CMqttLink::CMqttLink(const CMqttSettings& settings, IMqttHandler& handler) : m_pState(new CState(settings, handler))
{
    InitLibrary();
}

CMqttLink::~CMqttLink()
{
    Stop(0);
    if (m_pState->pClient) mosquitto_destroy(m_pState->pClient);
    delete m_pState;
}

bool CMqttLink::Start(std::string& why)
{
    CState& s = *m_pState;
    // A clean session: what was published to the bridge while it was away
    // is not delivered to it later.
    s.pClient = mosquitto_new(s.settings.strClientId.empty() ? nullptr : s.settings.strClientId.c_str(), true, &s);
    if (!s.pClient) {
        why = "cannot make an MQTT client";
        return false;
    }
    mosquitto_connect_callback_set(s.pClient, &CState::OnConnect);
    mosquitto_disconnect_callback_set(s.pClient, &CState::OnDisconnect);
    mosquitto_message_callback_set(s.pClient, &CState::OnMessage);
    mosquitto_publish_callback_set(s.pClient, &CState::OnPublish);
    mosquitto_reconnect_delay_set(s.pClient, kBackoffFirstS, kBackoffLastS, true);
    // A press is one small message: sent at once, not held back to be joined
    // with the next.
    mosquitto_int_option(s.pClient, MOSQ_OPT_TCP_NODELAY, 1);
    if (!s.settings.strUser.empty() && mosquitto_username_pw_set(s.pClient, s.settings.strUser.c_str(),
                                                                 s.settings.strPassword.c_str()) != MOSQ_ERR_SUCCESS) {
        why = "the user name or password cannot be used";
        return false;
    }
    if (!s.settings.strWillTopic.empty() &&
        mosquitto_will_set(s.pClient, s.settings.strWillTopic.c_str(), int(s.settings.strWillPayload.size()),
                           s.settings.strWillPayload.data(), kQos, true) != MOSQ_ERR_SUCCESS) {
        why = "the last will cannot be set";
        return false;
    }
    if (s.settings.address.bTls) {
        // The server's certificate and name are always checked: there is no
        // insecure mode to fall into.
        int rc = MOSQ_ERR_SUCCESS;
        if (s.settings.strCaFile.empty())
            rc = mosquitto_int_option(s.pClient, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        else
            rc = mosquitto_tls_set(s.pClient, s.settings.strCaFile.c_str(), nullptr, nullptr, nullptr, nullptr);
        if (rc == MOSQ_ERR_SUCCESS) rc = mosquitto_tls_insecure_set(s.pClient, false);
        if (rc != MOSQ_ERR_SUCCESS) {
            why = "TLS cannot be set up" +
                  (s.settings.strCaFile.empty() ? std::string() : " with " + s.settings.strCaFile) + ": " +
                  mosquitto_strerror(rc);
            return false;
        }
    }
    // A broker that is not there yet is tried again by the network thread.
    mosquitto_connect_async(s.pClient, s.settings.address.strHost.c_str(), s.settings.address.nPort, kKeepAliveS);
    if (const int rc = mosquitto_loop_start(s.pClient); rc != MOSQ_ERR_SUCCESS) {
        why = std::string("the MQTT network thread did not start: ") + mosquitto_strerror(rc);
        return false;
    }
    s.bStarted = true;
    return true;
}

bool CMqttLink::Publish(const std::string& topic, const std::string& payload, bool retain)
{
    if (!m_pState->pClient) return false;
    m_pState->nUnacknowledged.fetch_add(1);
    if (mosquitto_publish(m_pState->pClient, nullptr, topic.c_str(), int(payload.size()), payload.data(), kQos,
                          retain) == MOSQ_ERR_SUCCESS)
        return true;
    m_pState->nUnacknowledged.fetch_sub(1);
    return false;
}

bool CMqttLink::Subscribe(const std::string& pattern)
{
    if (!m_pState->pClient) return false;
    return mosquitto_subscribe(m_pState->pClient, nullptr, pattern.c_str(), kQos) == MOSQ_ERR_SUCCESS;
}

bool CMqttLink::Connected() const { return m_pState->bConnected.load(); }

void CMqttLink::Stop(int timeoutMs)
{
    CState& s = *m_pState;
    if (!s.bStarted) return;
    s.bStarted = false;
    // What was published last (offline) goes out before the disconnect.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (s.bConnected.load() && std::chrono::steady_clock::now() < deadline) {
        if (s.nUnacknowledged.load() <= 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    mosquitto_disconnect(s.pClient);
    mosquitto_loop_stop(s.pClient, false);
}
