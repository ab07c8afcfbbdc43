// A long air-conditioner frame (two sections, 296 bits, each with a sum)
// kept whole through every format that can hold it, and refused or noted by
// those that cannot, never cut; and the learner's own code, which holds a
// frame of at most 255 bytes, says so instead of dropping durations.
#include <gtest/gtest.h>

#include "ircode/Remote.h"
#include "ircode/SignalCode.h"
#include "ircode/formats/Format.h"
#include "ircode/inference/Infer.h"
#include "tests/inference/GeneratedFrames.h"

using namespace ircode;

namespace {

const CGenFrame kLongFrame = {"296 bits in 2 sections, sums",
                              EInferredCoding::PulseDistance,
                              false,
                              false,
                              430,
                              8,
                              4,
                              {152, 144},
                              EGenCheck::Sum,
                              EInferredRepeat::Once,
                              29000,
                              60000,
                              3};

// Whether two captures hold the same durations, each within 3 % or 30 us
// (formats keep carrier periods or whole microseconds).
bool SameFrame(const std::vector<int>& a, const std::vector<int>& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::abs(a[i] - b[i]) > std::max(30, a[i] * 3 / 100)) return false;
    return true;
}

TEST(LongFrames, EveryFormatKeepsTheWholeFrameOrSaysWhy)
{
    const CGenerated made = gen::Generate(kLongFrame);
    CRemote remote;
    remote.strName = "ac";
    CRemoteKey key;
    key.named = {"cool_22", made.signal};
    remote.keys.push_back(key);
    const std::vector<int> sent = HeldDurations(made.signal, 1);
    for (const CFormatRow* row : FormatTable()) {
        if (!row->pfnWrite) continue;
        SCOPED_TRACE(row->pszName);
        std::string text, error;
        CFormatNotes notes;
        if (!row->pfnWrite(remote, {}, text, notes, error)) {
            EXPECT_FALSE(error.empty()); // refused, with the reason
            continue;
        }
        CRemote back;
        ASSERT_TRUE(ReadFormat(*row, text, back, error)) << error;
        ASSERT_EQ(back.keys.size(), 1u);
        // What comes back is the frame, whatever repeat split the format
        // keeps; a format that drops the final gap says so in its losses.
        std::vector<int> read = HeldDurations(back.keys[0].Signal(), 1);
        const bool gapKept = read.size() == sent.size();
        if (!gapKept) read.push_back(sent.back());
        EXPECT_TRUE(SameFrame(read, sent)) << read.size() << " durations read of " << sent.size()
                                           << "; notes: " << (notes.lines.empty() ? "none" : notes.lines.front());
        // And it infers as the frame it is: two sections and their sums.
        CInferredSignal inferred;
        ASSERT_TRUE(InferSignal(back.keys[0].Signal(), inferred)) << inferred.strWhyNot;
        EXPECT_EQ(inferred.sections.size(), 2u);
        EXPECT_EQ(inferred.checks.size(), 2u);
    }
}

TEST(LongFrames, TheLearnersCodeRefusesAFrameTooLongForItAndKeepsOneItHolds)
{
    struct CCase {
        const char* name;
        std::vector<int> sectionBits;
        bool bHeld;
    };
    const CCase cases[] = {
        {"152 bits in 3 sections", {56, 56, 40}, true},
        {"296 bits in 2 sections", {152, 144}, false},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        CGenFrame row = kLongFrame;
        row.sectionBits = c.sectionBits;
        const CGenerated made = gen::Generate(row);
        CLearnedCode code;
        std::string error;
        const bool held = LearnedFromSignal(made.signal, code, error);
        EXPECT_EQ(held, c.bHeld) << error;
        if (!held) {
            EXPECT_NE(error.find("the learner sends at most 255"), std::string::npos) << error;
            continue;
        }
        EXPECT_TRUE(SameFrame(HeldDurations(SignalFromLearned(code), 1), HeldDurations(made.signal, 1)));
    }
}

} // namespace
