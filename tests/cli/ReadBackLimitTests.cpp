// What the command writes it can read again: a remote or code over the
// readers' size limit is refused before it is written, saying why, and the
// file it would have replaced stays as it was.
#include <gtest/gtest.h>

#include "ircode/formats/Format.h"
#include "tests/cli/CliFixture.h"

namespace {

// A Flipper remote of raw keys of 9999999 us durations, 8 bytes each, that
// ends less than a duration short of `bytes`.
std::string FlipperRemote(size_t bytes)
{
    std::string text = "Filetype: IR signals file\nVersion: 1\n";
    auto header = [](int key) {
        return "# \nname: K" + std::to_string(key) + "\ntype: raw\nfrequency: 38000\nduty_cycle: 0.330000\ndata:";
    };
    auto add = [&](int key, size_t durations) {
        text += header(key);
        for (size_t n = 0; n < durations; ++n) text += " 9999999";
        text += "\n";
    };
    constexpr size_t kFull = 8000; // two keys' worth of room always leaves the last one under kMaxDurations
    int key = 0;
    while (text.size() + 2 * (header(key).size() + 1 + 8 * kFull) <= bytes) add(key++, kFull);
    add(key, (bytes - text.size() - header(key).size() - 1) / 8);
    return text;
}

// 320 keys of the longest signal in Tasmota's compact form, a letter a
// duration: under 5 MB to read, over 70 MB as mode2.
std::string CompactRemote()
{
    std::string body = "+9999999-9999999";
    for (size_t n = 2; n < ircode::kMaxDurations; n += 2) body += "Ab";
    std::string text;
    for (int key = 0; key < 320; ++key) text += "# K" + std::to_string(key) + "\nIRsend 38000," + body + "\n";
    return text;
}

class ReadBackLimit : public CCliTest {};

TEST_F(ReadBackLimit, ConvertRefusesAResultItCouldNotReadBack)
{
    WriteText(Dir().File("big.tasmota"), CompactRemote());
    const std::string old = "# old\npulse 900\nspace 450\n";
    WriteText(Dir().File("out.mode2"), old);
    for (const char* output : {"out.mode2", "-"}) {
        SCOPED_TRACE(output);
        const CChildResult result = Run({"convert", "big.tasmota", "--from", "tasmota", "--to", "mode2", "-o", output});
        EXPECT_EQ(result.nExit, 1) << result.strErr;
        EXPECT_NE(result.strErr.find("mode2: the result would be 71 MiB, more than the 64 MiB irlearner reads back; "
                                     "not written"),
                  std::string::npos)
            << result.strErr;
        EXPECT_EQ(result.strOut, "");
    }
    EXPECT_EQ(ReadText(Dir().File("out.mode2")), old);
}

// A remote just under the limit is read and written whole; one key more
// would put it over, so learn --save keeps the file as it was.
TEST_F(ReadBackLimit, ARemoteAtTheLimitReadsButTakesNoFurtherKey)
{
    const std::string full = FlipperRemote(ircode::kMaxFormatBytes);
    ASSERT_GT(full.size() + 8, ircode::kMaxFormatBytes);
    ASSERT_LE(full.size(), ircode::kMaxFormatBytes);
    WriteText(Dir().File("full.ir"), full);
    const CChildResult copy = Run({"convert", "full.ir", "--to", "flipper", "-o", "copy.ir"});
    EXPECT_EQ(copy.nExit, 0) << copy.strErr;
    EXPECT_TRUE(ReadText(Dir().File("copy.ir")) == full) << "the remote did not come back as it was";

    const std::unique_ptr<CSimProcess> sim = StartSim(2, "nec");
    const CChildResult learn = Run({"--port", sim->Path(), "learn", "--save", "full.ir", "--name", "New"});
    EXPECT_EQ(learn.nExit, 1) << learn.strErr;
    EXPECT_NE(learn.strErr.find("full.ir: the result would be 65 MiB, more than the 64 MiB irlearner reads back"),
              std::string::npos)
        << learn.strErr;
    EXPECT_TRUE(ReadText(Dir().File("full.ir")) == full) << "the remote changed";
}

} // namespace
