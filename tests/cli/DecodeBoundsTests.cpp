// decode held to bounds a long run needs: the first SIGINT or SIGTERM stops
// it with 130, whether it decodes or waits for input, and a signal that
// thousands of protocols fit lists the best few and counts the rest.
#include <gtest/gtest.h>

#include <csignal>

#include "tests/cli/CliFixture.h"

namespace {

class DecodeBounds : public CCliTest {};

constexpr const char* kNec =
    "+9024 -4512 +564 -564 +564 -564 +564 -564 +564 -564 +564 -564 +564 -564 +564 -564 +564 -564 "
    "+564 -1692 +564 -1692 +564 -1692 +564 -1692 +564 -1692 +564 -1692 +564 -1692 +564 -1692 "
    "+564 -564 +564 -1692 +564 -564 +564 -564 +564 -564 +564 -1692 +564 -564 +564 -564 "
    "+564 -1692 +564 -564 +564 -1692 +564 -1692 +564 -1692 +564 -564 +564 -1692 +564 -1692 +564 -40000\n";

constexpr const char* kNecIrp = "{38.4k,564}<1,-1|1,-3>(16,-8,D:8,S:8,F:8,~F:8,1,^108m,(16,-4,1,^108m)*)";

TEST_F(DecodeBounds, TheFirstSignalStopsTheRunWith130)
{
    // Against 200 protocols of a user's the file takes seconds to
    // decode whole, so the signal always comes well before its end.
    std::string many, protocols;
    for (int i = 0; i < 30000; ++i) many += kNec;
    WriteText(Dir().File("many.txt"), many);
    for (int i = 0; i < 200; ++i) protocols += "Mine" + std::to_string(i) + " = " + kNecIrp + "\n";
    WriteText(Dir().File("mine.irp"), protocols);
    struct CRow {
        const char* name;
        std::vector<std::string> args;
        bool bInputOpen; // decode waits on standard input
    };
    const CRow rows[] = {
        {"decoding a long file", {"--protocols", "mine.irp", "decode", "many.txt"}, false},
        {"waiting for input", {"decode", "-"}, true},
    };
    for (const CRow& row : rows) {
        for (int signal : {SIGINT, SIGTERM}) {
            SCOPED_TRACE(std::string(row.name) + ", signal " + std::to_string(signal));
            CChildOptions options = Options(kNec);
            options.bCloseInput = !row.bInputOpen;
            CChildProcess decode;
            ASSERT_TRUE(decode.Start(Command(row.args), options));
            ASSERT_TRUE(decode.WaitForOut("line 1: NEC", 10000)) << decode.Err();
            decode.Signal(signal);
            const CChildResult result = decode.Wait(5000);
            ASSERT_FALSE(result.bTimedOut) << "decode ran on after the signal";
            EXPECT_EQ(result.nExit, 130) << result.strErr;
            EXPECT_EQ(result.strOut.find("line 30000:"), std::string::npos);
        }
    }
}

TEST_F(DecodeBounds, ASignalManyProtocolsFitListsTheBestAndCountsTheRest)
{
    std::string protocols;
    for (int i = 0; i < 40; ++i)
        protocols +=
            "Mine" + std::to_string(i) + " = {38.4k,564}<1,-1|1,-3>(16,-8,D:8,S:8,F:8,~F:8,1,^108m,(16,-4,1,^108m)*)\n";
    WriteText(Dir().File("mine.irp"), protocols);
    for (const char* format : {"text", "json"}) {
        SCOPED_TRACE(format);
        const CChildResult result =
            Run({"--protocols", "mine.irp", "decode", "--format", format, "-"}, std::string(kNec) + kNec);
        ASSERT_EQ(result.nExit, 0) << result.strErr;
        const std::string first = result.strOut.substr(0, result.strOut.find('\n'));
        const bool json = std::string(format) == "json";
        const std::string separator = json ? "\"name\": " : "; ";
        size_t listed = json ? 0 : 1;
        for (size_t at = first.find(separator); at != std::string::npos; at = first.find(separator, at + 1)) ++listed;
        EXPECT_EQ(listed, json ? 8u : 9u) << first; // text: the eight fits and the count
        EXPECT_NE(first.find(json ? "\"more\": " : "; and "), std::string::npos) << first;
        EXPECT_EQ(result.strOut.find(json ? "{\"line\": 2, " : "line 2: ", first.size()), first.size() + 1)
            << result.strOut;
    }
}

} // namespace
