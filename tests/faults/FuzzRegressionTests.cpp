// Every input a fuzz target was seeded with or found a fault with, replayed
// through the same harness the fuzzer runs: each must pass its checks. The
// recorded sessions among the seeds must still reach as far as they did
// when they were recorded, or the fuzzer would start from shallow ground.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "fuzz/harness/DeviceRepliesHarness.h"
#include "fuzz/harness/FirmwareFileHarness.h"
#include "fuzz/harness/FormatReadersHarness.h"
#include "fuzz/harness/IrpParserHarness.h"
#include "fuzz/harness/ProfileHarness.h"
#include "fuzz/harness/ProntoHarness.h"
#include "fuzz/harness/ProtocolDecodeHarness.h"
#include "fuzz/harness/SignalStreamHarness.h"
#include "fuzz/harness/SubFnBuilderHarness.h"
#include "platform/Profile.h"

namespace {

namespace fs = std::filesystem;

// Reads in binary so that the harness gets the exact bytes on disk. A file that can't be opened
// gives an empty string rather than an error, so a caller that needs the file must check for that.
std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using Harness = std::string (*)(const std::uint8_t*, std::size_t);

// The harness can also take a string for the outcomes; this wrapper fixes the two-argument call,
// so that it fits the table's function pointer.
std::string RunDeviceReplies(const std::uint8_t* data, std::size_t size) { return DeviceReplies::Run(data, size); }

// The name is both the trace label and the directory name under the corpus and the regressions, so
// renaming a row means renaming its directories. The harness returns an empty string when its
// checks pass, and any other text fails the test.
struct TargetRow {
    const char* name;
    Harness run;
};
constexpr TargetRow kTargets[] = {
    {"DeviceReplies", RunDeviceReplies},
    {"FirmwareFile", FirmwareFile::Run},
    {"Profile", ProfileText::Run},
    {"Pronto", ProntoText::Run},
    {"SubFnBuilder", SubFnBuilder::Run},
    {"FormatReaders", FormatReaders::Run},
    {"IrpParser", IrpText::Run},
    {"ProtocolDecode", ProtocolDecode::Run},
    {"SignalStream", SignalStreamText::Run},
};

class FuzzReplayTest : public ::testing::Test {
protected:
    // No user's custom carrier bands may reach the learners the harness makes.
    void SetUp() override { Profile::SetPath(::testing::TempDir() + "irlearner-fuzz-replay-no-profile.ini"); }
    void TearDown() override { Profile::SetPath(""); }
};

TEST_F(FuzzReplayTest, SeedsAndFindingsPassTheirChecks)
{
    const fs::path source = IRLEARNER_SOURCE_DIR;
    for (const TargetRow& target : kTargets) {
        SCOPED_TRACE(target.name);
        int inputs = 0;
        for (const fs::path& dir :
             {source / "fuzz" / "corpus" / target.name, source / "tests" / "data" / "fuzz-regressions" / target.name}) {
            // Either directory may be absent, for instance when a target has no findings yet;
            // iterating over a missing one would throw.
            if (!fs::is_directory(dir)) continue;
            for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
                if (!entry.is_regular_file()) continue;
                SCOPED_TRACE(entry.path().string());
                const std::string bytes = ReadBytes(entry.path());
                // An expectation, not an assertion, so one failing input doesn't hide the results
                // of those after it.
                EXPECT_EQ(target.run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), "");
                ++inputs;
            }
        }
        // Counts both directories together. Without this, a misspelt name would skip both and the
        // target would pass with nothing replayed.
        EXPECT_GT(inputs, 0) << "no seeds for this target";
    }
}

TEST_F(FuzzReplayTest, RecordedSessionsStillReachTheirEnd)
{
    // Corpus file name, then the calls the session makes with their statuses, in order. The match
    // is exact: "learn-long" must give Learn=100 and then Process=105, so a missing call, an extra
    // one or another status fails.
    static const std::map<std::string, std::string> kReached = {
        {"session-nec", "OpenPort=100 GetHardwareVersion=100 Learn=100 Process=100 DAVOK_StartTestContinuous=100 "
                        "DAVOK_StopTestContinuous=100 StartTestContinuous=100 StartTestContinuous=100 "
                        "StartTestContinuous=100"},
        {"session-type1", "OpenPort=100 GetHardwareVersion=100 Learn=100 Process=100 DAVOK_StartTestContinuous=100 "
                          "DAVOK_StopTestContinuous=100 StartTestContinuous=100 StartTestContinuous=100 "
                          "StartTestContinuous=100"},
        {"learn-long", "Learn=100 Process=105"},
        {"learn-many-noopt", "Learn=100 Process=104"},
        {"learn-abort-early", "Learn=108"},
        {"transmit", "DAVOK_StartTestContinuous=100 DAVOK_StopTestContinuous=100 StartTestContinuous=100 "
                     "StartTestContinuous=100 StartTestContinuous=100"},
        {"upgrade", "UpgradeFirmware=100"},
        {"detect-type1", "OpenPort=100 GetHardwareVersion=100"},
    };
    const fs::path dir = fs::path(IRLEARNER_SOURCE_DIR) / "fuzz" / "corpus" / "DeviceReplies";
    for (const auto& [name, reached] : kReached) {
        SCOPED_TRACE(name);
        const std::string bytes = ReadBytes(dir / name);
        // A missing seed also reads as empty. The assertion ends the whole test here, leaving the
        // remaining sessions unchecked.
        ASSERT_FALSE(bytes.empty());
        std::string outcomes;
        // The returned text covers only the harness's checks; a session that stops early could
        // still pass them, so the outcomes are compared separately.
        EXPECT_EQ(DeviceReplies::Run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &outcomes), "");
        EXPECT_EQ(outcomes, reached);
    }
}

} // namespace
