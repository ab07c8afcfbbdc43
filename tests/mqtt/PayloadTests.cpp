// What the bridge reads from the broker before anything reaches the learner:
// the emitter's command payload, the broker's URL, and the topic patterns it
// subscribes with.
#include <gtest/gtest.h>

#include <string>

#include "mqtt/EmitterCommand.h"
#include "mqtt/MqttLink.h"

namespace {

// Builds a payload of count entries that alternate between 500 and -500 and start positive:
// Timings(2) gives {"timings": [500, -500]}. Such a list breaks no rule but the one on length, so
// it can test both sides of the limit.
std::string Timings(size_t count)
{
    std::string text = "{\"timings\": [";
    for (size_t i = 0; i < count; ++i) text += (i ? ", " : "") + std::string(i % 2 ? "-500" : "500");
    return text + "]}";
}

// The parser must return false and give a reason containing the row's text. Entries are numbered
// from 1 in the reasons: in [9000, 0, 560] the zero is "timing 2". The row that is one entry too
// long also pins kMaxTimings to 16384 through its message.
TEST(EmitterCommand, RefusesEveryBadPayloadWithWhy)
{
    const struct {
        const char* name;
        std::string payload;
        const char* why; // in the reason
    } kCases[] = {
        {"not JSON", "power", "not JSON"},
        {"an empty payload", "", "not JSON"},
        {"not an object", "[9000, -4500]", "not a JSON object"},
        {"no timings", "{\"modulation\": 38000}", "no \"timings\""},
        {"timings null", "{\"timings\": null}", "no \"timings\""},
        {"timings not a list", "{\"timings\": \"9000 -4500\"}", "not a list"},
        {"an empty list", "{\"timings\": []}", "not a list"},
        {"a fraction", "{\"timings\": [9000, -4500.5, 560]}", "timing 2 is not a whole number"},
        {"a string", "{\"timings\": [9000, \"-4500\", 560]}", "timing 2 is not a whole number"},
        {"beyond an int", "{\"timings\": [9000, -99999999999, 560]}", "timing 2 is not a whole number"},
        {"a zero", "{\"timings\": [9000, 0, 560]}", "timing 2 is 0"},
        {"a first space", "{\"timings\": [-9000, 4500, 560]}", "first timing is not positive"},
        {"too many", Timings(kMaxTimings + 1), "more than 16384"},
        {"modulation below 20 kHz", "{\"timings\": [560], \"modulation\": 19999}", "\"modulation\""},
        {"modulation above 1 MHz", "{\"timings\": [560], \"modulation\": 1000001}", "\"modulation\""},
        {"modulation negative", "{\"timings\": [560], \"modulation\": -38000}", "\"modulation\""},
        {"modulation a string", "{\"timings\": [560], \"modulation\": \"38k\"}", "\"modulation\""},
        {"repeat_count negative", "{\"timings\": [560], \"repeat_count\": -1}", "\"repeat_count\""},
        {"repeat_count above 50", "{\"timings\": [560], \"repeat_count\": 51}", "\"repeat_count\""},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        // Fresh for the row, so a reason left over from the previous one cannot make it pass.
        CEmitterCommand command;
        std::string why;
        EXPECT_FALSE(ParseEmitterCommand(row.payload, command, why));
        EXPECT_NE(std::string::npos, why.find(row.why)) << why;
    }
}

// Accepted payloads, with the values on the limits among them. Durations come out without signs,
// and neighbours of the same sign are added up: 300, 200, -100, -400, 500 becomes 500, 500, 500,
// so marks and spaces still alternate.
TEST(EmitterCommand, ReadsTheEdgesThatAreAllowed)
{
    const struct {
        const char* name;
        std::string payload;
        std::vector<int> durations;
        // 0 stands for an unmodulated signal, which is the result when modulation is absent or
        // null.
        int nCarrierHz;
        int nRepeats;
    } kCases[] = {
        {"the documented form",
         "{\"timings\": [9000, -4500, 562, -1687, 562], \"modulation\": 38000, \"repeat_count\": 0}",
         {9000, 4500, 562, 1687, 562},
         38000,
         0},
        {"no modulation: unmodulated", "{\"timings\": [500, -500, 500]}", {500, 500, 500}, 0, 0},
        {"the limits", "{\"timings\": [500], \"modulation\": 20000, \"repeat_count\": 50}", {500}, 20000, 50},
        {"the upper carrier", "{\"timings\": [500], \"modulation\": 1000000}", {500}, 1000000, 0},
        {"nulls are absent", "{\"timings\": [500], \"modulation\": null, \"repeat_count\": null}", {500}, 0, 0},
        {"one sign in a row is one duration", "{\"timings\": [300, 200, -100, -400, 500]}", {500, 500, 500}, 0, 0},
        {"other keys ignored", "{\"timings\": [500], \"protocol\": \"nec\"}", {500}, 0, 0},
        {"16384 entries", Timings(kMaxTimings), std::vector<int>(kMaxTimings, 500), 0, 0},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        CEmitterCommand command;
        std::string why;
        // Ends the test on a refusal, because the command's fields say nothing useful after one.
        ASSERT_TRUE(ParseEmitterCommand(row.payload, command, why)) << why;
        EXPECT_EQ(row.durations, command.signal.introUs);
        EXPECT_EQ(row.nCarrierHz, command.signal.nCarrierHz);
        EXPECT_EQ(row.nRepeats, command.nRepeatCount);
    }
}

// Without a port, mqtt means 1883 and mqtts 8883. A port must lie in 1 to 65535, and a colon with
// nothing after it is refused. An IPv6 host is written in brackets and stored without them. A
// single closing slash is accepted, but a path or a user name is not.
TEST(BrokerUrl, TakesMqttAndMqttsOnly)
{
    const struct {
        const char* url;
        bool bValid;
        const char* host;
        int nPort;
        bool bTls;
    } kCases[] = {
        {"mqtt://localhost", true, "localhost", 1883, false},
        {"mqtt://10.0.0.2:1884", true, "10.0.0.2", 1884, false},
        {"mqtts://hub.lan", true, "hub.lan", 8883, true},
        {"mqtts://hub.lan:9883/", true, "hub.lan", 9883, true},
        {"mqtt://[::1]:1883", true, "::1", 1883, false},
        {"tcp://localhost", false, "", 0, false},
        {"localhost:1883", false, "", 0, false},
        {"mqtt://", false, "", 0, false},
        {"mqtt://host:0", false, "", 0, false},
        {"mqtt://host:65536", false, "", 0, false},
        {"mqtt://host:", false, "", 0, false},
        {"mqtt://user@host", false, "", 0, false},
        {"mqtt://host/path", false, "", 0, false},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.url);
        CBrokerAddress address;
        std::string why;
        ASSERT_EQ(row.bValid, ParseBrokerUrl(row.url, address, why)) << why;
        // For a refused URL the host, port and TLS columns are fillers. What counts is that a
        // reason was given.
        if (!row.bValid) {
            EXPECT_FALSE(why.empty());
            continue;
        }
        EXPECT_EQ(row.host, address.strHost);
        EXPECT_EQ(row.nPort, address.nPort);
        EXPECT_EQ(row.bTls, address.bTls);
    }
}

// A plus sign stands for exactly one level, which may be empty: "a/+" matches "a/" but not "a",
// which has no second level. A final "#" takes the remaining levels, however many, so "a/#"
// matches "a/b/c" while "a/+/c" does not match "a/b/c/d". Levels without a wildcard must be equal
// as a whole.
TEST(TopicPattern, MatchesLevelsAsTheBrokerDoes)
{
    const struct {
        const char* pattern;
        const char* topic;
        bool bMatches;
    } kCases[] = {
        {"a/+/c", "a/b/c", true}, {"a/+/c", "a/b/d", false}, {"a/+/c", "a/b/c/d", false},
        {"a/+", "a/", true},      {"a/+", "a", false},       {"a/#", "a/b/c", true},
        {"a/b", "a/b", true},     {"a/b", "a/bc", false},    {"a/+/config", "a/x/config", true},
    };
    for (const auto& row : kCases) {
        // The pattern recurs in several rows, so the trace names the topic as well.
        SCOPED_TRACE(std::string(row.pattern) + " " + row.topic);
        EXPECT_EQ(row.bMatches, TopicMatches(row.pattern, row.topic));
    }
}

} // namespace
