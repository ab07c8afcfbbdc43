// decode of a capture holding two presses (a frame, its repeat code, then
// another frame): both are named on the signal's one line, in text and JSON.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/cli/CliFixture.h"

namespace {

class DecodePresses : public CCliTest {};

// An NEC1 frame with D=4 and the given F, as signed microseconds.
std::string Frame(unsigned f, const char* gap)
{
    std::string text = "+9024 -4512";
    const unsigned bits = 4u | 0xFBu << 8 | f << 16 | (~f & 0xFFu) << 24;
    for (int i = 0; i < 32; ++i) text += std::string(" +564 -") + (bits >> i & 1 ? "1692" : "564");
    return text + " +564 " + gap;
}

TEST_F(DecodePresses, ASecondPressIsNamedAfterTheFirst)
{
    // Frame, repeat code, a frame of another key: two presses.
    const std::string two = Frame(8, "-40000") + " +9024 -2256 +564 -96000 " + Frame(9, "-40000") + "\n";
    const CChildResult text = Run({"decode", "-"}, two);
    EXPECT_EQ(text.nExit, 0) << text.strErr;
    EXPECT_EQ(text.strOut.rfind("line 1: NEC1 D=4 F=8 (frame only)", 0), 0u) << text.strOut;
    const size_t then = text.strOut.find("; then NEC D=4 F=9");
    EXPECT_NE(then, std::string::npos) << text.strOut;
    EXPECT_EQ(text.strOut.find("F=9"), then + 15) << "the second press is named only after the first";
    EXPECT_EQ(std::count(text.strOut.begin(), text.strOut.end(), '\n'), 1);
    const CChildResult json = Run({"decode", "--format", "json", "-"}, two);
    EXPECT_NE(
        json.strOut.find("\"partial\": true}], \"then\": [[{\"protocol\": \"NEC\", \"address\": 4, \"command\": 9"),
        std::string::npos)
        << json.strOut;
    // One press alone, whole: nothing follows it.
    const CChildResult one = Run({"decode", "-"}, Frame(8, "-40000") + " +9024 -2256 +564 -96000\n");
    EXPECT_EQ(one.strOut.find("then"), std::string::npos) << one.strOut;
}

} // namespace
