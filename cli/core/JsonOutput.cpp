#include "cli/core/JsonOutput.h"

#include <cstdio>

namespace {

template <typename T>
std::string JsonArray(const std::vector<T>& values)
{
    std::string text = "[";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) text += ", ";
        text += std::to_string(values[i]);
    }
    return text + "]";
}

} // namespace

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char ch : text) {
        switch (ch) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (ch < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", ch);
                out += escaped;
            } else {
                out += static_cast<char>(ch);
            }
        }
    }
    return out + "\"";
}

std::string FormatLearnJson(int status, const std::string& message, const CLearnedCode& code, const std::string& pronto)
{
    std::string text = "{\n";
    auto field = [&](const char* key, const std::string& value, bool last = false) {
        text += "  \"";
        text += key;
        text += "\": " + value + (last ? "\n" : ",\n");
    };
    field("status", std::to_string(status));
    field("message", JsonString(message));
    field("carrier_code", std::to_string(code.nCarrierCode));
    field("frequency_hz", std::to_string(FrequencyHz(code.nCarrierCode)));
    field("intro_pairs", std::to_string(code.nIntroPairs));
    field("repeat_pairs", std::to_string(code.nRepeatPairs));
    field("timing_table", JsonArray(code.timingTable));
    field("index_sequence", JsonArray(code.indexSequence));
    field("durations_us", JsonArray(DurationsUs(code)));
    field("pronto", JsonString(pronto), true);
    return text + "}\n";
}

std::string FormatFailureJson(int status, const std::string& message)
{
    return "{\n  \"status\": " + std::to_string(status) + ",\n  \"message\": " + JsonString(message) + "\n}\n";
}
