// What inference says where a signal cannot be explained, what it leaves
// out of a capture cut short, and each check row on bytes made to hold it
// (and on the same bytes with the check byte off by one).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "ircode/inference/Checks.h"
#include "ircode/inference/Infer.h"
#include "tests/inference/GeneratedFrames.h"

using namespace ircode;

namespace {

std::vector<int> Noise(unsigned seed, size_t n)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> us(100, 4000);
    std::vector<int> d;
    for (size_t i = 0; i < n; ++i) d.push_back(us(random));
    return d;
}

struct CUnexplained {
    const char* name;
    std::vector<int> durationsUs;
    const char* why; // the start of the reason
};

TEST(InferenceEdges, ASignalThatCannotBeExplainedSaysWhy)
{
    const CUnexplained cases[] = {
        {"a lone flash", {560}, "it is a lone flash of 560 us"},
        {"a flash, a gap and a flash", {172, 49827, 175}, "it is a lone flash of 172 us"},
        {"a leader alone", {9000, 4500, 560}, "its 3 durations are too few to hold bits"},
        {"a leader and two bits, cut short",
         {9011, 4519, 583, 546, 560, 569, 588},
         "its 7 durations are too few to hold bits"},
        {"three flashes of no common unit", {502, 7213, 290, 6797, 463}, "its 5 durations are too few"},
        {"noise", Noise(1, 99), "its durations fall into "},
    };
    for (const CUnexplained& row : cases) {
        SCOPED_TRACE(row.name);
        CIrSignal signal;
        signal.nCarrierHz = 38000;
        signal.introUs = row.durationsUs;
        CInferredSignal inferred;
        EXPECT_FALSE(InferSignal(signal, inferred));
        EXPECT_FALSE(inferred.bExplained);
        EXPECT_EQ(inferred.strWhyNot.rfind(row.why, 0), 0u) << inferred.strWhyNot;
        EXPECT_TRUE(inferred.strIrp.empty());
    }
}

std::vector<int> Twice(std::vector<int> frame)
{
    const std::vector<int> copy = frame;
    frame.insert(frame.end(), copy.begin(), copy.end());
    return frame;
}

// A pulse-distance frame of 16 bits after a glitch of flashes shorter than a
// remote sends and a gap.
std::vector<int> AfterAGlitch()
{
    std::vector<int> d = {24, 48, 24, 72, 72, 23256, 9000, 4500};
    for (int bit = 0; bit < 16; ++bit) d.insert(d.end(), {560, bit % 3 ? 560 : 1690});
    d.push_back(560);
    return d;
}

// More space lengths than four symbols hold, each of them three times.
std::vector<int> FlashesOfFiveSpaces()
{
    std::vector<int> d;
    for (int copy = 0; copy < 3; ++copy)
        for (int space : {700, 2900, 1300, 4100, 2000}) d.insert(d.end(), {180, space});
    d.push_back(180);
    return d;
}

struct CPlain {
    const char* name;
    std::vector<int> durationsUs;
    EInferredCoding coding;
    EInferredRepeat repeat;
    size_t nGlitch; // durations left out before the frame
};

TEST(InferenceEdges, AFrameNoCodingExplainsIsWrittenAsItsDurations)
{
    const CPlain cases[] = {
        {"a short frame closed by its gap", {1598, 1598, 4830, 42575}, EInferredCoding::None, EInferredRepeat::Once, 0},
        {"a short frame sent again", Twice({1864, 28500, 350, 1629, 355, 3665, 355, 63999}), EInferredCoding::None,
         EInferredRepeat::Repeated, 0},
        {"a long flash, then flashes parted by gaps, all in one unit",
         {20592, 6864, 2288, 6864, 2288, 11440, 2288, 6864, 2288, 6864, 2288, 11440},
         EInferredCoding::None,
         EInferredRepeat::Once,
         0},
        {"flashes under 200 us with five spaces that recur, sent once", FlashesOfFiveSpaces(), EInferredCoding::None,
         EInferredRepeat::Once, 0},
        {"a glitch before a frame", AfterAGlitch(), EInferredCoding::PulseDistance, EInferredRepeat::Once, 6},
    };
    for (const CPlain& row : cases) {
        SCOPED_TRACE(row.name);
        CIrSignal signal;
        signal.nCarrierHz = 38000;
        signal.introUs = row.durationsUs;
        CInferredSignal inferred;
        // Explained means its IRP renders back the frame within tolerance.
        ASSERT_TRUE(InferSignal(signal, inferred)) << inferred.strWhyNot;
        EXPECT_EQ(inferred.coding, row.coding) << inferred.strIrp;
        EXPECT_EQ(inferred.repeat, row.repeat) << inferred.strIrp;
        EXPECT_EQ(inferred.nGlitchDurations, row.nGlitch);
        if (row.nGlitch) {
            EXPECT_EQ(InferredBitCount(inferred), 16u) << inferred.strIrp;
        }
    }
}

TEST(InferenceEdges, ALastFrameCutShortIsLeftOutAndSaid)
{
    const CGenFrame row = {"32 bits",       EInferredCoding::PulseDistance, false, false, 560, 16, 8, {32},
                           EGenCheck::None, EInferredRepeat::Repeated,      0,     40000, 5};
    const CGenerated made = gen::Generate(row);
    CIrSignal signal = made.signal;
    // Three copies, the last cut after 21 durations, mid-byte.
    signal.introUs.resize(2 * made.firstFrameUs.size() + 21);
    CInferredSignal inferred;
    ASSERT_TRUE(InferSignal(signal, inferred)) << inferred.strWhyNot;
    EXPECT_EQ(inferred.repeat, EInferredRepeat::Repeated);
    EXPECT_EQ(inferred.nFrames, 2);
    ASSERT_EQ(inferred.sections.size(), 1u);
    EXPECT_EQ(inferred.sections[0].bits, made.bits[0]);
    EXPECT_NE(std::find(inferred.notes.begin(), inferred.notes.end(), "the last frame is cut short and left out"),
              inferred.notes.end());
}

struct CCheckCase {
    const char* kind;
    std::vector<std::uint8_t> bytes; // the check holds in the last byte (or nibble) as sent LSB first
};

TEST(InferenceEdges, EachCheckRowFindsItsCheckAndNotAByteOffByOne)
{
    const CCheckCase cases[] = {
        {"complement pairs", {0xB2, 0x4D, 0x1F, 0xE0, 0x16, 0xE9}},
        {"sum", {0x11, 0xDA, 0x27, 0x00, 0xC5, 0x00, 0xD7}},
        {"xor", {0x23, 0xCB, 0x26, 0x01, 0xCF}},
        {"complemented sum", {0x40, 0x04, 0x07, 0xB4}},
        {"complement of the byte before", {0x20, 0x10, 0xEF}},
        // The nibble sent last (the high one, LSB first) is the sum of the
        // other eleven: 1+2+3+4+5+6+7+8+9+1+2 = 48, 0 in four bits.
        {"nibble sum", {0x21, 0x43, 0x65, 0x87, 0x19, 0x02}},
    };
    for (const CCheckCase& row : cases) {
        SCOPED_TRACE(row.kind);
        const std::vector<const CCheckRow*> found = FindChecks(row.bytes, false);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_STREQ(found[0]->pszKind, row.kind);
        std::vector<std::uint8_t> off = row.bytes;
        off.back() ^= 0x80; // the last bit sent, in the checked byte and nibble
        const std::vector<const CCheckRow*> none = FindChecks(off, false);
        EXPECT_TRUE(none.empty() || std::string(none[0]->pszKind) != row.kind);
    }
}

} // namespace
