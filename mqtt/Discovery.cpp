#include "mqtt/Discovery.h"

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

json Device(const CBridgeTopics& topics)
{
    return {{"identifiers", json::array({"irlearner_" + topics.strId})},
            {"name", "IR learner " + topics.strId},
            {"model", topics.strModel},
            {"sw_version", topics.strSoftware}};
}

// What every entity of the device carries: availability and the device.
json Entity(const CBridgeTopics& topics, const std::string& name, const std::string& uniqueSuffix)
{
    return {{"name", name},
            {"unique_id", topics.strId + "_" + uniqueSuffix},
            {"availability_topic", topics.Availability()},
            {"payload_available", kOnline},
            {"payload_not_available", kOffline},
            {"device", Device(topics)}};
}

} // namespace

std::string EventType(const CStoredKey& key) { return key.strRemote + "/" + key.strKey; }

std::vector<CRetained> DiscoveryConfigs(const CBridgeTopics& topics, const std::vector<CStoredKey>& keys)
{
    std::vector<CRetained> configs;
    json emitter = Entity(topics, "Emitter", "emitter");
    emitter["platform"] = "infrared";
    emitter["schema"] = "emitter";
    emitter["command_topic"] = topics.EmitterCommand();
    configs.push_back({topics.strPrefix + "/infrared/" + topics.strId + "/emitter/config", emitter.dump()});

    json receiver = Entity(topics, "Receiver", "receiver");
    receiver["platform"] = "infrared";
    receiver["schema"] = "receiver";
    receiver["state_topic"] = topics.ReceiverState();
    configs.push_back({topics.strPrefix + "/infrared/" + topics.strId + "/receiver/config", receiver.dump()});

    json event = Entity(topics, "Received key", "received_key");
    event["state_topic"] = topics.Event();
    json types = json::array();
    for (const CStoredKey& key : keys) types.push_back(EventType(key));
    event["event_types"] = types;
    configs.push_back({topics.strPrefix + "/event/" + topics.strId + "/received_key/config", event.dump()});

    for (const CStoredKey& key : keys) {
        json button = Entity(topics, key.strRemote + " " + key.strKey, "button_" + key.strSlug);
        button["command_topic"] = topics.Button(key.strSlug);
        button["payload_press"] = kPress;
        configs.push_back({topics.ButtonConfig(key.strSlug), button.dump()});
    }
    return configs;
}
