// Inference over generated frames of every coding, bit order, length,
// section count, check and repeat form: clean, with jitter and bias, and as
// the device model learns them. The IRP it writes must render back to the
// frame as made, and its payload and check be the ones put in.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ircode/inference/Infer.h"
#include "ircode/protocols/IrpMatchPolicy.h"
#include "ircode/protocols/Protocols.h"
#include "tests/inference/GeneratedFrames.h"
#include "tests/protocols/ModelLearn.h"

using namespace ircode;

namespace {

using C = EInferredCoding;
using R = EInferredRepeat;
using K = EGenCheck;

// Published shapes: NEC-like and Kaseikyo-like remotes, Sony-like pulse
// width, a biphase code each way round, a four-symbol code, and the air
// conditioner frames: 48 bits as bytes and their complements, 104 bits with
// a sum, 152 bits in three sections each with a sum, and longer state frames.
const CGenFrame kFrames[] = {
    {"pulse distance 8 bits, no leader",
     C::PulseDistance,
     false,
     false,
     560,
     0,
     0,
     {8},
     K::None,
     R::Repeated,
     0,
     40000,
     3},
    {"pulse distance 32 bits, repeat code",
     C::PulseDistance,
     false,
     false,
     564,
     16,
     8,
     {32},
     K::ComplementPairs,
     R::Distinct,
     0,
     40000,
     4},
    {"pulse distance 48 bits, Kaseikyo-like",
     C::PulseDistance,
     false,
     false,
     432,
     8,
     4,
     {48},
     K::Xor,
     R::Repeated,
     0,
     74000,
     5},
    {"pulse distance 56 bits, 3 ms leader", C::PulseDistance, false, false, 500, 6, 6, {56}, K::None, R::Once, 0, 0, 6},
    {"pulse distance 48 bits MSB first, sum",
     C::PulseDistance,
     true,
     false,
     500,
     8,
     4,
     {48},
     K::Sum,
     R::Once,
     0,
     30000,
     7},
    {"air conditioner 48 bits, complement pairs, sent twice",
     C::PulseDistance,
     false,
     false,
     550,
     8,
     8,
     {48},
     K::ComplementPairs,
     R::Repeated,
     0,
     5200,
     8},
    {"air conditioner 104 bits, sum", C::PulseDistance, false, false, 420, 8, 4, {104}, K::Sum, R::Once, 0, 0, 9},
    {"air conditioner 152 bits in 3 sections, sums",
     C::PulseDistance,
     false,
     false,
     430,
     8,
     4,
     {56, 56, 40},
     K::Sum,
     R::Once,
     29000,
     0,
     10},
    {"air conditioner 144 bits in 2 sections, MSB first, sums",
     C::PulseDistance,
     true,
     false,
     450,
     7,
     4,
     {72, 72},
     K::Sum,
     R::Once,
     35000,
     60000,
     11},
    {"state frame 400 bits, sum", C::PulseDistance, false, false, 420, 8, 4, {400}, K::Sum, R::Once, 0, 0, 12},
    {"state frame 296 bits in 2 sections, xor",
     C::PulseDistance,
     false,
     false,
     420,
     8,
     4,
     {104, 192},
     K::Xor,
     R::Once,
     20000,
     0,
     13},
    {"pulse width 12 bits", C::PulseWidth, false, false, 600, 4, 1, {12}, K::None, R::Repeated, 0, 26000, 14},
    {"pulse width 20 bits", C::PulseWidth, false, false, 600, 4, 1, {20}, K::None, R::Repeated, 0, 16000, 15},
    {"pulse width 32 bits, no leader, xor",
     C::PulseWidth,
     false,
     false,
     400,
     0,
     0,
     {32},
     K::Xor,
     R::Repeated,
     0,
     30000,
     16},
    {"pulse distance and width 24 bits",
     C::PulseBoth,
     false,
     false,
     420,
     0,
     0,
     {24},
     K::None,
     R::Repeated,
     0,
     30000,
     17},
    {"biphase 13 bits, no leader", C::Biphase, false, false, 889, 0, 0, {13}, K::None, R::Repeated, 0, 90000, 18},
    {"biphase 21 bits, leader", C::Biphase, false, false, 444, 6, 2, {21}, K::None, R::Repeated, 0, 80000, 19},
    {"biphase 32 bits, other phase", C::Biphase, false, true, 500, 0, 0, {32}, K::Xor, R::Once, 0, 0, 20},
    {"four symbols 16 bits", C::FourSymbol, false, false, 500, 6, 3, {16}, K::None, R::Repeated, 0, 30000, 21},
    {"four symbols 32 bits MSB first, sum", C::FourSymbol, true, false, 400, 8, 4, {32}, K::Sum, R::Once, 0, 0, 22},
    {"four symbols of a mark bit and a space bit, 24 bits",
     C::FourSymbol,
     false,
     false,
     600,
     30,
     3,
     {24},
     K::None,
     R::Repeated,
     0,
     43000,
     23,
     true},
    {"pulse distance 16 bits, no leader, frames 4.7 ms apart",
     C::PulseDistance,
     false,
     false,
     530,
     0,
     0,
     {16},
     K::None,
     R::Repeated,
     0,
     4700,
     24},
};

// One distortion passed to gen::Distort together with the row's seed. A percentage of 0 with a
// bias of 0 is the clean case.
struct CVariant {
    const char* name;
    double dJitterPercent;
    int nBiasUs;
};

// Each variant is applied to its own copy of the generated frame. The last one combines jitter and
// bias, so a tolerance that just covers either alone can still fail there.
constexpr CVariant kVariants[] = {
    {"clean", 0, 0},
    {"jitter 10 %", 10, 0},
    {"bias +80 us", 0, 80},
    {"bias -80 us", 0, -80},
    {"jitter 10 % and bias +80 us", 10, 80},
};

// Gives the text that inference is expected to put in strKind for a generated check. None leaves
// the switch and gives an empty string; ExpectPayload returns before asking for it.
const char* CheckKind(EGenCheck check)
{
    switch (check) {
    case EGenCheck::Sum: return "sum";
    case EGenCheck::Xor: return "xor";
    case EGenCheck::ComplementPairs: return "complement pairs";
    case EGenCheck::None: break;
    }
    return "";
}

// The IRP rendered as encode renders a protocol of the file, against the
// frame as made.
void ExpectRendersFrame(const std::string& irp, const std::vector<int>& frameUs, bool withGap = true)
{
    // The inferred IRP goes through a fresh set as one line of protocol text, so it must parse as
    // well as render. A failed ASSERT here leaves only this helper: the calling test goes on to
    // its payload check.
    CProtocolSet set;
    std::string error;
    ASSERT_TRUE(set.AddText("inferred = " + irp + "\n", "inferred", error)) << error;
    CIrSignal rendered;
    // No parameter values are passed, so the IRP has to carry the payload in itself.
    ASSERT_TRUE(set.Encode("inferred", {}, rendered, error)) << error;
    // A form that only repeats may render with an empty intro; its first frame is then the repeat
    // part.
    const std::vector<int>& first = rendered.introUs.empty() ? rendered.repeatUs : rendered.introUs;
    // A frame made without a gap gets one written.
    ASSERT_EQ(first.size(), frameUs.size() + frameUs.size() % 2) << irp;
    const CIrpMatchPolicy policy;
    // The loop is bounded by the frame as made, so a gap that was added in rendering is not
    // compared. A made frame of 67 durations needs 68 rendered ones, and indexes 0 to 66 are
    // checked.
    for (size_t i = 0; i < frameUs.size(); ++i) {
        // Odd indexes are spaces, so this skips the last duration only when it is a gap. Of 68
        // durations index 67 is skipped; of 67 the last index is 66, a mark, which is still
        // compared.
        if (!withGap && i + 1 == frameUs.size() && i % 2) continue;
        // Compared with the tolerance of the match policy and not for equality, because the IRP
        // was inferred from distorted or learned durations.
        EXPECT_TRUE(policy.Fits(first[i], frameUs[i]))
            << "duration " << i << ": " << first[i] << " for " << frameUs[i] << " in " << irp;
    }
}

// Compares what inference read with what the generator put in, section by section. Rows made with
// the other biphase phase get a reduced comparison, since the phase decides which bit value each
// symbol stands for.
void ExpectPayload(const CGenFrame& row, const CGenerated& made, const CInferredSignal& inferred)
{
    EXPECT_EQ(inferred.coding, row.coding);
    EXPECT_EQ(inferred.bMsb, row.bMsb);
    // Has to stop here on a mismatch, because the loop below indexes the inferred sections by the
    // generated ones.
    ASSERT_EQ(inferred.sections.size(), row.sectionBits.size());
    for (size_t s = 0; s < made.bits.size(); ++s) {
        // Works on a copy so that the generated bits stay as made. With the other phase each bit
        // is expected inverted: 1, 0, 1, 1 put in must be read as 0, 1, 0, 0.
        std::vector<std::uint8_t> bits = made.bits[s];
        if (row.bBiphaseSpaceFirstIsZero)
            for (std::uint8_t& b : bits) b ^= 1;
        EXPECT_EQ(inferred.sections[s].bits, bits) << "section " << s;
        // The generated bytes are those of the bits before inversion, so they are compared only
        // when nothing was inverted.
        if (!row.bBiphaseSpaceFirstIsZero) {
            EXPECT_EQ(inferred.sections[s].bytes, made.bytes[s]) << "section " << s;
        }
    }
    // For these rows the inferred checks are not looked at, so a check that happens to fit the
    // payload does not fail the test.
    if (row.check == EGenCheck::None || row.bBiphaseSpaceFirstIsZero) return;
    ASSERT_EQ(inferred.checks.size(), row.sectionBits.size());
    // One check is expected for each section, in section order.
    for (size_t s = 0; s < inferred.checks.size(); ++s) {
        EXPECT_EQ(inferred.checks[s].strKind, CheckKind(row.check));
        EXPECT_EQ(inferred.checks[s].nSection, int(s));
        // The check is the last byte of its section, and bytes are counted from the start of that
        // section, not of the frame. Sections of 56, 56 and 40 bits give bytes 6, 6 and 4.
        EXPECT_EQ(inferred.checks[s].nByte, row.sectionBits[s] / 8 - 1);
    }
}

// Runs each frame with each variant. Inference sees the distorted signal, while the rendering and
// the payload are judged against the frame as made.
TEST(InferenceRoundTrip, GeneratedFramesRenderBackWithTheirPayload)
{
    for (const CGenFrame& row : kFrames) {
        SCOPED_TRACE(row.name);
        // Generated once for each row and left unchanged, so distortions do not add up from one
        // variant to the next.
        const CGenerated made = gen::Generate(row);
        for (const CVariant& variant : kVariants) {
            SCOPED_TRACE(variant.name);
            CIrSignal signal = made.signal;
            // Only the intro durations are distorted. All variants of a row use the row's own
            // seed.
            signal.introUs = gen::Distort(signal.introUs, variant.dJitterPercent, variant.nBiasUs, row.nSeed);
            CInferredSignal inferred;
            ASSERT_TRUE(InferSignal(signal, inferred)) << inferred.strWhyNot;
            // The repeat form is compared only in this test; the learning test below does not look
            // at it.
            EXPECT_EQ(inferred.repeat, row.repeat);
            // The reference is the undistorted first frame, so inference must bring jittered or
            // biased durations back within the policy's tolerance.
            ExpectRendersFrame(inferred.strIrp, made.firstFrameUs);
            ExpectPayload(row, made, inferred);
        }
    }
}

// Frames the learner itself does not keep whole, with why; held exact: each
// must still lose durations in learning.
struct CLearnerLimit {
    // Compared with the name of a row in kFrames as text. If that row is renamed, the limit no
    // longer applies and the row must pass the full test.
    const char* name;
    const char* reason;
};
constexpr CLearnerLimit kLearnerLimits[] = {
    {"biphase 32 bits, other phase", "the learner's repeat search takes the frame's last durations for a repeat"},
};

class InferenceLearned : public CModelLearnFixture {};

// Plays each frame into the model at each learning rate, then infers from what was learned. Rows
// listed in kLearnerLimits are instead checked for still losing durations.
TEST_F(InferenceLearned, FramesLearnedAtEveryRateRenderBack)
{
    for (const CGenFrame& row : kFrames) {
        SCOPED_TRACE(row.name);
        const CGenerated made = gen::Generate(row);
        for (int rate : {1, 2, 3}) {
            SCOPED_TRACE("rate " + std::to_string(rate));
            CLearnSettings settings;
            settings.nRate = rate;
            // The key is let go: silence after the last frame.
            std::vector<int> held = made.signal.introUs;
            // An odd count means the capture ends in a mark. The added 100 ms space completes the
            // last pair; an even count already ends in a space.
            if (held.size() % 2) held.push_back(100000);
            CIrSignal learned;
            ASSERT_TRUE(LearnSignal(held, made.signal.nCarrierHz, settings, learned));
            // The limit is looked up by row name and so holds at all three rates.
            const bool limited = std::any_of(std::begin(kLearnerLimits), std::end(kLearnerLimits),
                                             [&](const CLearnerLimit& l) { return std::string(l.name) == row.name; });
            if (limited) {
                CIrSignal once = learned;
                // Rounds the repeat part down to whole pairs, so 27 durations become 26.
                once.repeatUs.resize(once.repeatUs.size() / 2 * 2);
                // The frame must come back at least two durations short; one missing duration,
                // such as a final gap, is not enough. Should the learner start to keep the frame
                // whole, this fails and the entry in kLearnerLimits has to go.
                EXPECT_LT(HeldDurations(once, 1).size() + 1, made.firstFrameUs.size());
                continue;
            }
            CInferredSignal inferred;
            // Inference works on the learned signal, with no help from the generated one.
            ASSERT_TRUE(InferSignal(learned, inferred)) << inferred.strWhyNot;
            // The learner keeps a stand-in for the frame's gap, not the gap.
            ExpectRendersFrame(inferred.strIrp, made.firstFrameUs, false);
            ExpectPayload(row, made, inferred);
        }
    }
}

} // namespace
