// .ir entries as a Flipper Zero builds and reads them: what we build for an
// entry is the sender's frame, what the sender builds decodes to the entry,
// and the rows for RCA, RC5X, the extended NEC forms, NEC42's other names
// and Pioneer's own timing. The frames come from tests/support/FlipperFrames.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/capture/CorpusCaptures.h"
#include "tests/protocols/CorpusParsedEntries.h"
#include "tests/support/FlipperFrames.h"

using namespace ircode;

namespace {

using CEntry = CCorpusParsedEntry;

std::vector<CEntry> LoadEntries()
{
    return LoadParsedEntries(CorpusDirectory(IRLEARNER_SOURCE_DIR "/../shared/corpus"));
}

std::string Hex(std::uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", v);
    return text;
}

// Our frame for the entry has the sender's durations, to within our units'
// rounding (564 us against 560), its final gap aside. An address wider than
// the field (one SIRC15 entry holds 0x19FA) is sent as its low bits.
void ExpectSendersFrame(const std::string& protocol, std::uint32_t address, std::uint32_t command)
{
    address = FlipperSentAddress(protocol, address);
    CIrSignal ours, theirs;
    std::string error;
    ASSERT_TRUE(CProtocolSet::Shipped().EncodeFlipper(protocol, address, command, ours, error)) << error;
    ASSERT_TRUE(FlipperFrame(protocol, address, command, theirs));
    std::vector<int> sent = ours.introUs;
    sent.insert(sent.end(), ours.repeatUs.begin(), ours.repeatUs.end());
    const std::vector<int>& want = theirs.introUs;
    ASSERT_GE(sent.size(), want.size());
    for (size_t i = 0; i + 1 < want.size(); ++i)
        ASSERT_LE(std::abs(sent[i] - want[i]), 0.03 * want[i] + 10) << "duration " << i;
}

} // namespace

TEST(FlipperAgreement, CorpusEntriesAreBuiltAsTheSenderBuildsThemAndReadBack)
{
    const std::vector<CEntry> entries = LoadEntries();
    if (entries.empty()) GTEST_SKIP() << "no corpus";
    EXPECT_EQ(entries.size(), 300u);
    for (const CEntry& e : entries) {
        SCOPED_TRACE(e.strId + " " + e.strProtocol + " " + Hex(e.nAddress) + " " + Hex(e.nCommand));
        ExpectSendersFrame(e.strProtocol, e.nAddress, e.nCommand);
        CIrSignal frame;
        ASSERT_TRUE(FlipperFrame(e.strProtocol, FlipperSentAddress(e.strProtocol, e.nAddress), e.nCommand, frame));
        for (const int carrier : {frame.nCarrierHz, 0}) {
            SCOPED_TRACE(carrier ? "with its carrier" : "no carrier");
            frame.nCarrierHz = carrier;
            EXPECT_TRUE(NamesEntry(CProtocolSet::Shipped().Decode(frame), e.strProtocol, e.nAddress, e.nCommand));
        }
    }
}

// The sender's frames under the noise its decoders take, without a carrier
// as a mode2 recording has them. RC6 with marks shortened is left out: the
// matchers split a lengthened double space at the wrong half (see docs).
TEST(FlipperAgreement, SendersFramesAtItsToleranceEdgeAreNamed)
{
    struct CRow {
        const char* name;
        EFlipperNoise eNoise;
    };
    constexpr CRow kRows[] = {{"jitter", EFlipperNoise::Jitter10},
                              {"marks longer", EFlipperNoise::EdgeLonger},
                              {"marks shorter", EFlipperNoise::EdgeShorter}};
    constexpr std::uint32_t kCodes[][2] = {{0x04, 0x08}, {0xEE87, 0x12ED}, {0x1F, 0x3F}, {0x1A5, 0x355}};
    for (const CRow& row : kRows)
        for (const std::string& protocol : FlipperProtocolNames()) {
            if (protocol == "RC6" && row.eNoise == EFlipperNoise::EdgeShorter) continue;
            for (const auto& code : kCodes) {
                const std::uint32_t address = FlipperSentAddress(protocol, code[0]);
                const std::uint32_t command = FlipperSentCommand(protocol, code[1]);
                SCOPED_TRACE(std::string(row.name) + " " + protocol + " " + Hex(address) + " " + Hex(command));
                CIrSignal frame;
                ASSERT_TRUE(FlipperFrame(protocol, address, command, frame));
                CIrSignal noisy = FlipperNoisy(frame, protocol, row.eNoise, code[0] ^ code[1]);
                noisy.nCarrierHz = 0;
                EXPECT_TRUE(NamesEntry(CProtocolSet::Shipped().Decode(noisy), protocol, address, command));
            }
        }
}

// What the sender takes, we take and build as it does; past its fields' widths, both refuse.
TEST(FlipperAgreement, EntriesTheSenderTakes)
{
    struct CRow {
        const char* protocol;
        std::uint32_t nAddress, nCommand;
        bool bTaken;
    };
    constexpr CRow kRows[] = {
        {"RCA", 0x0F, 0x54, true},
        {"RCA", 0x10, 0x54, false},
        {"RC5X", 0x05, 0x02, true},
        {"RC5X", 0x05, 0x42, true},
        {"RC5X", 0x1F, 0x7F, true},
        {"RC5X", 0x05, 0x80, false},
        {"NECext", 0x7F02, 0x5678, true},
        {"NECext", 0xFFFF, 0xFFFF, true},
        {"NEC42ext", 0x2B9E175, 0xB5DF, true},
        {"NEC42ext", 0x2B9E175, 0xFB04, true},
        {"NEC42ext", 0x4000000, 0, false},
        {"Pioneer", 0xAA, 0x1C, true},
    };
    for (const CRow& row : kRows) {
        SCOPED_TRACE(std::string(row.protocol) + " " + Hex(row.nAddress) + " " + Hex(row.nCommand));
        CIrSignal signal;
        std::string error;
        ASSERT_EQ(CProtocolSet::Shipped().EncodeFlipper(row.protocol, row.nAddress, row.nCommand, signal, error),
                  row.bTaken)
            << error;
        if (!row.bTaken) continue;
        ExpectSendersFrame(row.protocol, row.nAddress, row.nCommand);
        EXPECT_TRUE(NamesEntry(CProtocolSet::Shipped().Decode(signal), row.protocol, row.nAddress, row.nCommand));
    }
}

// RCA at either unit is RCA; the sender's 4 ms leader is what we build.
TEST(FlipperAgreement, RcaDecodesAsRcaAtBothTimings)
{
    const CProtocolSet& set = CProtocolSet::Shipped();
    CIrSignal published, sender;
    std::string error;
    ASSERT_TRUE(set.Encode("RCA", {{"D", 0xF}, {"F", 0x2A}}, published, error)) << error;
    ASSERT_TRUE(set.EncodeFlipper("RCA", 0xF, 0x54, sender, error)) << error;
    EXPECT_EQ(published.repeatUs.at(0), 3680);
    EXPECT_EQ(sender.repeatUs.at(0), 4000);
    for (const CIrSignal* signal : {&published, &sender}) {
        const auto matches = set.Decode(*signal);
        ASSERT_FALSE(matches.empty());
        EXPECT_EQ(matches.front().strProtocol, "RCA");
        EXPECT_EQ(matches.front().strFlipperProtocol, "RCA");
        EXPECT_EQ(Hex(matches.front().nFlipperCommand), "0x54");
    }
}

// A frame with NEC42's bits is the .ir NEC42 whatever its gap says it is.
TEST(FlipperAgreement, ProtocolsWithNec42sBitsAreNamedNec42)
{
    struct CRow {
        const char* protocol;
        std::map<std::string, long long> parameters;
        std::uint32_t nAddress, nCommand;
    };
    const CRow rows[] = {
        {"Sanyo", {{"D", 0x14BF}, {"F", 4}}, 0x14BF, 4},
        {"Aiwa", {{"D", 0xBF}, {"S", 0x14}, {"F", 4}}, 0x14BF, 4},
        {"Aiwa2", {{"D", 0x01}, {"S", 0x1F}, {"F", 0x80}}, 0x1F01, 0x80},
        {"NEC42", {{"D", 0x51}, {"F", 0x1F}}, 0x51, 0x1F},
    };
    for (const CRow& row : rows) {
        SCOPED_TRACE(row.protocol);
        CIrSignal signal;
        std::string error;
        ASSERT_TRUE(CProtocolSet::Shipped().Encode(row.protocol, row.parameters, signal, error)) << error;
        EXPECT_TRUE(NamesEntry(CProtocolSet::Shipped().Decode(signal), "NEC42", row.nAddress, row.nCommand));
    }
}

// Pioneer's own timing is Pioneer without a carrier and with its own; NEC's
// timing is NEC without one, and the carrier decides where it is known.
TEST(FlipperAgreement, PioneerByTimingAndByCarrier)
{
    struct CRow {
        const char* name;
        const char* sender;
        int nCarrierHz;
        const char* first; // .ir name of the first fit
    };
    constexpr CRow kRows[] = {
        {"Pioneer timing, no carrier", "Pioneer", 0, "Pioneer"},
        {"Pioneer timing, 40 kHz", "Pioneer", 40000, "Pioneer"},
        {"NEC timing, no carrier", "NEC", 0, "NEC"},
        {"NEC timing, 38 kHz", "NEC", 38000, "NEC"},
        {"NEC timing, 40 kHz", "NEC", 40000, "Pioneer"},
    };
    for (const CRow& row : kRows)
        for (const std::uint32_t address : {0x04u, 0xAAu}) {
            SCOPED_TRACE(std::string(row.name) + " address " + Hex(address));
            CIrSignal frame;
            ASSERT_TRUE(FlipperFrame(row.sender, address, 0x1C, frame));
            frame.nCarrierHz = row.nCarrierHz;
            const auto matches = CProtocolSet::Shipped().Decode(frame);
            ASSERT_FALSE(matches.empty());
            EXPECT_EQ(matches.front().strFlipperProtocol, row.first) << matches.front().strProtocol;
            EXPECT_EQ(matches.front().nFlipperAddress, address);
        }
}
