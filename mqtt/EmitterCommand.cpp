#include "mqtt/EmitterCommand.h"

#include <cstdint>
#include <nlohmann/json.hpp>

namespace {

// A duration longer than this is no IR signal (and would not fit the code).
constexpr std::int64_t kMaxDurationUs = 10'000'000;

bool WholeIn(const nlohmann::json& value, std::int64_t low, std::int64_t high, std::int64_t& out)
{
    if (!value.is_number_integer()) return false;
    if (value.is_number_unsigned()) {
        const std::uint64_t u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(high)) return false;
        out = static_cast<std::int64_t>(u);
    } else {
        out = value.get<std::int64_t>();
    }
    return out >= low && out <= high;
}

} // namespace

bool ParseEmitterCommand(const std::string& payload, CEmitterCommand& command, std::string& why)
{
    command = CEmitterCommand{};
    const nlohmann::json json = nlohmann::json::parse(payload, nullptr, false);
    if (json.is_discarded()) {
        why = "the payload is not JSON";
        return false;
    }
    if (!json.is_object()) {
        why = "the payload is not a JSON object";
        return false;
    }
    const auto timings = json.find("timings");
    if (timings == json.end() || timings->is_null()) {
        why = "the payload has no \"timings\"";
        return false;
    }
    if (!timings->is_array() || timings->empty()) {
        why = "\"timings\" is not a list of signed microseconds";
        return false;
    }
    if (timings->size() > kMaxTimings) {
        why = "\"timings\" holds " + std::to_string(timings->size()) + " entries, more than " +
              std::to_string(kMaxTimings);
        return false;
    }
    std::vector<int>& durations = command.signal.introUs;
    for (size_t i = 0; i < timings->size(); ++i) {
        std::int64_t us = 0;
        if (!WholeIn((*timings)[i], -kMaxDurationUs, kMaxDurationUs, us)) {
            why = "timing " + std::to_string(i + 1) + " is not a whole number of microseconds within 10 s";
            return false;
        }
        if (us == 0) {
            why = "timing " + std::to_string(i + 1) + " is 0";
            return false;
        }
        if (i == 0 && us < 0) {
            why = "the first timing is not positive: a signal starts with a mark";
            return false;
        }
        const bool mark = us > 0;
        if (durations.size() % 2 == (mark ? 0u : 1u))
            durations.push_back(static_cast<int>(mark ? us : -us));
        else
            durations.back() =
                static_cast<int>(std::min<std::int64_t>(durations.back() + (mark ? us : -us), kMaxDurationUs));
    }
    std::int64_t value = 0;
    if (const auto modulation = json.find("modulation"); modulation != json.end() && !modulation->is_null()) {
        if (!WholeIn(*modulation, 0, kMaxModulationHz, value) || (value != 0 && value < kMinModulationHz)) {
            why = "\"modulation\" is not 0 or a carrier from 20000 to 1000000 Hz";
            return false;
        }
        command.signal.nCarrierHz = static_cast<int>(value);
    }
    if (const auto repeat = json.find("repeat_count"); repeat != json.end() && !repeat->is_null()) {
        if (!WholeIn(*repeat, 0, kMaxRepeatCount, value)) {
            why = "\"repeat_count\" is not a whole number from 0 to 50";
            return false;
        }
        command.nRepeatCount = static_cast<int>(value);
    }
    return true;
}
