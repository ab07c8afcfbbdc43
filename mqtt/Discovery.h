// Home Assistant's MQTT discovery for the bridge: one device with an infrared
// emitter, an infrared receiver, an event entity for received keys and a
// button for every stored key; the topics the bridge uses beside them.
#pragma once

#include <string>
#include <vector>

#include "mqtt/RemoteKeys.h"

struct CBridgeTopics {
    std::string strId;     // the device's id: letters, digits, _ and -
    std::string strBase;   // irlearner/ID unless told
    std::string strPrefix; // homeassistant unless told
    std::string strModel;  // from the learner's type and version lines
    std::string strSoftware;

    std::string Availability() const { return strBase + "/availability"; }
    std::string EmitterCommand() const { return strBase + "/emitter/send"; }
    std::string ReceiverState() const { return strBase + "/receiver"; }
    std::string Event() const { return strBase + "/event"; }
    std::string Error() const { return strBase + "/error"; }
    std::string Button(const std::string& slug) const { return strBase + "/button/" + slug; }
    std::string ButtonConfig(const std::string& slug) const
    {
        return strPrefix + "/button/" + strId + "/" + slug + "/config";
    }
};

constexpr const char* kOnline = "online";
constexpr const char* kOffline = "offline";
constexpr const char* kPress = "PRESS";

struct CRetained {
    std::string strTopic;
    std::string strPayload;
};

// Every discovery config, retained: emitter, receiver, event, then the buttons.
std::vector<CRetained> DiscoveryConfigs(const CBridgeTopics& topics, const std::vector<CStoredKey>& keys);
// The event type a stored key fires: "REMOTE/KEY".
std::string EventType(const CStoredKey& key);
