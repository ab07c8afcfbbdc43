// irlearner monitor against the simulator on a pseudo-terminal: keys pressed
// one after another (one held, one whose capture fails) each give one line as
// they arrive, and Ctrl-C ends it with exit 130 and the learner idle.
#include <csignal>

#include "tests/cli/CliFixture.h"
#include "tests/support/JsonSchema.h"

namespace {

class Monitor : public CCliTest {};

// Lines of text up to the end.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

TEST_F(Monitor, OneLineForEveryPressUntilCtrlC)
{
    const struct {
        const char* key;
        const char* text; // in the text line
        const char* json; // in the JSON line
    } kPresses[] = {
        {"nec", "NEC1 D=0 F=69", "\"frames\": 4,"}, // held: its frame and three repeat codes
        {"rc5", "RC5 D=5 F=12", "\"frames\": 3,"},
        {"many-durations", "capture failed: Invalid timing words (status 104", "\"status\": 104, \"error\": "},
        {"sony12", "Sony12 D=1 F=21", "\"frequency_hz\": 40"},
    };
    for (const char* format : {"text", "json"}) {
        SCOPED_TRACE(format);
        const std::unique_ptr<CSimProcess> sim = StartSim(2, "nec", nullptr);
        CChildProcess monitor;
        ASSERT_TRUE(monitor.Start(Command({"--port", sim->Path(), "monitor", "--format", format}), Options()));
        size_t from = 0;
        for (size_t i = 0; i < std::size(kPresses); ++i) {
            SCOPED_TRACE(kPresses[i].key);
            ASSERT_TRUE(sim->WaitFor("\narmed\n", 10000, from)) << sim->Report() << monitor.Err();
            from = sim->Report().rfind("\narmed\n") + 1;
            sim->Press(kPresses[i].key);
            // Each line as its press arrives, before the next key.
            ASSERT_TRUE(monitor.WaitForOut(std::string(format) == "json" ? kPresses[i].json : kPresses[i].text, 10000))
                << monitor.Out() << monitor.Err();
            EXPECT_EQ(i + 1, Lines(monitor.Out()).size()) << monitor.Out();
        }
        ASSERT_TRUE(sim->WaitFor("\narmed\n", 10000, from));
        const size_t beforeStop = sim->Report().size();
        monitor.Signal(SIGINT);
        const CChildResult result = monitor.Wait(10000);
        EXPECT_EQ(130, result.nExit) << result.strErr;
        EXPECT_TRUE(sim->WaitFor("disarmed\n", 5000, beforeStop)) << sim->Report();
        const std::vector<std::string> lines = Lines(result.strOut);
        ASSERT_EQ(std::size(kPresses), lines.size()) << result.strOut;
        if (std::string(format) == "json") {
            EXPECT_EQ(SchemaErrors(result.strOut), "") << result.strOut;
        }
        for (size_t i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE(kPresses[i].key);
            EXPECT_NE(std::string::npos,
                      lines[i].find(std::string(format) == "json" ? kPresses[i].json : kPresses[i].text))
                << lines[i];
            if (std::string(format) == "json") {
                EXPECT_EQ("{\"time\": \"", lines[i].substr(0, 10));
            }
        }
    }
}

} // namespace
