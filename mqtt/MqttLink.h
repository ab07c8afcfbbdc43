// The bridge's connection to the broker, over libmosquitto: mqtt:// or
// mqtts:// (the server's certificate verified against the system's CAs or a
// given file), a clean session, a retained last will, and reconnection with
// a backoff of 1 s doubling to 30 s on the library's own network thread.
#pragma once

#include <functional>
#include <string>

struct mosquitto;

struct CBrokerAddress {
    std::string strHost;
    int nPort = 1883;
    bool bTls = false;
};

// "mqtt://HOST[:PORT]" or "mqtts://HOST[:PORT]" (default ports 1883, 8883);
// false with why for anything else.
bool ParseBrokerUrl(const std::string& url, CBrokerAddress& address, std::string& why);

struct CMqttSettings {
    CBrokerAddress address;
    std::string strCaFile;   // mqtts: the CA file; empty: the system's CAs
    std::string strUser;     // empty: anonymous
    std::string strPassword; // never from the command line
    std::string strClientId;
    std::string strWillTopic, strWillPayload; // retained, published by the broker when the link dies
};

class IMqttHandler {
public:
    virtual ~IMqttHandler() = default;
    // On the network thread, after every (re)connection.
    virtual void OnConnected() = 0;
    virtual void OnDisconnected(int reason) { (void)reason; }
    // On the network thread: the broker answered and refused (credentials,
    // ...); the library tries again after its delay.
    virtual void OnRefused(const std::string& why) { (void)why; }
    virtual void OnMessage(const std::string& topic, const std::string& payload, bool retained) = 0;
};

class CMqttLink {
public:
    CMqttLink(const CMqttSettings& settings, IMqttHandler& handler);
    ~CMqttLink(); // stops the network thread and frees the client
    CMqttLink(const CMqttLink&) = delete;
    CMqttLink& operator=(const CMqttLink&) = delete;

    // Starts connecting on the network thread; false with why when the
    // settings cannot be used (a CA file that does not load, ...). A broker
    // that does not answer yet is no failure: it is tried again.
    bool Start(std::string& why);
    // Any thread; QoS 1. False when the client refused it (not connected).
    bool Publish(const std::string& topic, const std::string& payload, bool retain);
    bool Subscribe(const std::string& pattern);
    bool Connected() const;
    // Sends what is queued, disconnects cleanly (no last will) and stops the
    // network thread; waits at most timeoutMs for the queue to drain.
    void Stop(int timeoutMs);

private:
    struct CState;
    CState* m_pState;
};

// Whether topic matches an MQTT subscription pattern with + and #.
bool TopicMatches(const std::string& pattern, const std::string& topic);
