// decode --explain: one protocol tried alone on each signal, its fit or why
// it misses, in text and JSON; an unknown protocol refused with a hint.
#include <gtest/gtest.h>

#include "tests/cli/CliFixture.h"

namespace {

class DecodeExplain : public CCliTest {};

// NEC1 D=4 F=8 as microseconds, its durations listed; bit 0 of D is a 0.
std::string Nec1(int firstBitGapUs)
{
    std::string text = "+9024 -4512";
    const unsigned bits = 4u | 0xFBu << 8 | 8u << 16 | 0xF7u << 24;
    for (int i = 0; i < 32; ++i)
        text += " +564 -" + std::to_string(i == 0 ? firstBitGapUs : (bits >> i & 1 ? 1692 : 564));
    return text + " +564 -40000\n";
}

TEST_F(DecodeExplain, TellsTheFitOrWhereTheProtocolMisses)
{
    const CChildResult text = Run({"decode", "--explain", "NEC1", "-"}, Nec1(564) + Nec1(1100));
    EXPECT_EQ(text.nExit, 0) << text.strErr;
    EXPECT_EQ(text.strOut, "line 1: NEC1: fits: NEC1 D=4 F=8 (.ir NEC address 0x04 command 0x08)\n"
                           "line 2: NEC1: no fit: duration 3 (gap) was 1100 us, wanted 1692 us +-488 (bit 0 of D)\n");
    const CChildResult json = Run({"decode", "--explain", "NEC1", "--format", "json", "-"}, Nec1(1100));
    EXPECT_EQ(json.strOut, "{\"line\": 1, \"protocol\": \"NEC1\", \"fits\": false, \"why\": \"duration 3 (gap) was "
                           "1100 us, wanted 1692 us +-488 (bit 0 of D)\"}\n");
}

TEST_F(DecodeExplain, AnUnknownProtocolIsAnErrorWithAHint)
{
    const CChildResult result = Run({"decode", "--explain", "NEC9", "-"}, Nec1(564));
    EXPECT_NE(result.nExit, 0);
    EXPECT_EQ(result.strOut, "");
    EXPECT_NE(result.strErr.find("no protocol named NEC9 (irlearner protocols lists them)"), std::string::npos)
        << result.strErr;
}

} // namespace
