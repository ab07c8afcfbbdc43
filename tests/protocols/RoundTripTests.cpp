// Every shipped protocol encoded and decoded back: clean, with the faults
// of real receivers, and learned through the device model at each sample
// rate with and without jitter.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "ircode/protocols/Protocols.h"
#include "tests/protocols/ModelLearn.h"
#include "tests/protocols/ProtocolRows.h"

using namespace ircode;

namespace {

std::string Describe(const std::vector<CProtocolMatch>& matches)
{
    std::string text;
    for (const CProtocolMatch& m : matches) {
        text += " [" + m.strProtocol;
        for (const auto& [k, v] : m.parameters) text += " " + k + "=" + std::to_string(v);
        text += "]";
    }
    return text.empty() ? " nothing" : text;
}

// The row's code must be among the fits with exactly its parameters, and
// the expected protocol must come first.
void ExpectDecoded(const CProtocolRow& row, const std::vector<CProtocolMatch>& matches)
{
    SCOPED_TRACE("decoded:" + Describe(matches));
    ASSERT_FALSE(matches.empty());
    const std::string first = matches.front().strProtocol;
    if (!row.twin || first != row.twin) {
        EXPECT_EQ(first, row.best ? row.best : row.name);
    }
    const auto it = std::find_if(matches.begin(), matches.end(),
                                 [&](const CProtocolMatch& m) { return m.strProtocol == row.name; });
    ASSERT_NE(it, matches.end());
    for (const auto& [name, value] : row.parameters) {
        const auto p = it->parameters.find(name);
        // A value equal to its default is left out of the report.
        if (p == it->parameters.end()) continue;
        EXPECT_EQ(p->second, value) << name;
    }
    for (const auto& [name, value] : it->parameters)
        if (!row.parameters.count(name)) ADD_FAILURE() << "reported " << name << "=" << value << " not given";
}

// The code as a held key sends it: the frame, then copies of the repeat part.
CIrSignal Held(const CIrSignal& signal, int repeats)
{
    CIrSignal held;
    held.nCarrierHz = signal.nCarrierHz;
    held.introUs = HeldDurations(signal, repeats);
    return held;
}

unsigned Next(unsigned& seed)
{
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xFFFF;
}

// The durations of the first frame a press sends: the intro, or where a
// protocol has none (NEC2's (X)*), the first repeat.
size_t FirstFrameSize(const CIrSignal& s) { return s.introUs.empty() ? s.repeatUs.size() : s.introUs.size(); }

// Faults that real receivers and captures add to the held durations.
struct CDistortion {
    const char* name;
    std::function<std::vector<int>(std::vector<int>, const CIrSignal&)> apply;
    bool bFrameOnly = false; // leaves the first frame alone
};

// The row as a frame alone decodes: another protocol first where the row
// says so, and the row's own protocol not among the fits where it needs its
// repeat part.
CProtocolRow Alone(const CProtocolSet& set, const CProtocolRow& row)
{
    CProtocolRow alone = row;
    if (!row.alone) return alone;
    alone.best = row.alone;
    alone.twin = nullptr;
    const auto facts = set.Facts(row.name);
    if (std::find(facts.begin(), facts.end(), "@reject-repeatless") != facts.end()) alone.name = row.alone;
    return alone;
}

const std::vector<CDistortion>& Distortions()
{
    static const std::vector<CDistortion> rows = {
        {"clean", [](std::vector<int> d, const CIrSignal&) { return d; }},
        {"jitter 15 %",
         [](std::vector<int> d, const CIrSignal&) {
             unsigned seed = 7;
             for (int& us : d) us = int(us * (0.85 + 0.3 * Next(seed) / 65535.0));
             return d;
         }},
        {"marks 100 us long",
         [](std::vector<int> d, const CIrSignal&) {
             for (size_t i = 0; i < d.size(); ++i) d[i] += i % 2 == 0 ? 100 : -100;
             return d;
         }},
        {"marks 100 us short",
         [](std::vector<int> d, const CIrSignal&) {
             for (size_t i = 0; i < d.size(); ++i) d[i] += i % 2 == 0 ? -100 : 100;
             return d;
         }},
        {"no trailing gap",
         [](std::vector<int> d, const CIrSignal& s) {
             d.resize(FirstFrameSize(s) - 1);
             return d;
         },
         true},
        {"glitch space inside the first mark",
         [](std::vector<int> d, const CIrSignal&) {
             const int first = d[0];
             d.insert(d.begin(), {first / 2, 30});
             d[2] = first - first / 2 - 30;
             return d;
         }},
        {"zero-length entry",
         [](std::vector<int> d, const CIrSignal&) {
             const int first = d[0];
             d.insert(d.begin(), {first / 2, 0});
             d[2] = first - first / 2;
             return d;
         }},
        {"65535 filler after the frame",
         [](std::vector<int> d, const CIrSignal& s) {
             d.insert(d.begin() + long(FirstFrameSize(s)), {65535, 30000});
             return d;
         }},
    };
    return rows;
}

TEST(ProtocolRoundTrip, EncodedCodesDecodeBackThroughReceiverFaults)
{
    const CProtocolSet& set = CProtocolSet::Shipped();
    ASSERT_GE(set.Names().size(), 29u);
    for (const CProtocolRow& row : ProtocolRows()) {
        SCOPED_TRACE(row.name);
        CIrSignal signal;
        std::string error;
        ASSERT_TRUE(set.Encode(row.name, row.parameters, signal, error)) << error;
        for (const CDistortion& distortion : Distortions()) {
            SCOPED_TRACE(distortion.name);
            CIrSignal held;
            held.nCarrierHz = signal.nCarrierHz;
            held.introUs = distortion.apply(HeldDurations(signal, 3), signal);
            ExpectDecoded(distortion.bFrameOnly ? Alone(set, row) : row, set.Decode(held));
        }
    }
}

TEST(ProtocolRoundTrip, CaptureStartingMidFrame)
{
    // Where the repeat part is a whole frame, the next frame still decodes.
    const CProtocolSet& set = CProtocolSet::Shipped();
    for (const CProtocolRow& row : ProtocolRows()) {
        SCOPED_TRACE(row.name);
        CIrSignal signal;
        std::string error;
        ASSERT_TRUE(set.Encode(row.name, row.parameters, signal, error)) << error;
        if (signal.repeatUs.size() < 16) continue;
        std::vector<int> held = HeldDurations(signal, 3);
        CIrSignal late;
        late.nCarrierHz = signal.nCarrierHz;
        late.introUs.assign(held.begin() + long(signal.repeatUs.size() / 2) * 2, held.end());
        CProtocolRow expected = row;
        if (row.late) expected = {row.late, row.parameters};
        ExpectDecoded(expected, set.Decode(late));
    }
}

TEST(ProtocolRoundTrip, RepeatPartAndToggleAreReported)
{
    const CProtocolSet& set = CProtocolSet::Shipped();
    struct Row {
        const char* name;
        std::map<std::string, long long> parameters;
        int repeats;
        bool bRepeat;
        bool bToggle;
        const char* first = nullptr; // nullptr: name
    };
    const Row rows[] = {
        {"NEC1", {{"D", 4}, {"F", 8}}, 2, true, false},         // the repeat code follows the frame
        {"NEC1", {{"D", 4}, {"F", 8}}, 0, false, false, "NEC"}, // one frame alone is no NEC1
        {"RC5", {{"D", 1}, {"F", 2}, {"T", 1}}, 2, true, true}, // (X)*: every frame is a repeat
        {"Sony12", {{"D", 1}, {"F", 2}}, 3, true, false},       // three frames per press
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CIrSignal signal;
        std::string error;
        ASSERT_TRUE(set.Encode(row.name, row.parameters, signal, error)) << error;
        const CIrSignal held = Held(signal, row.repeats);
        const auto matches = set.Decode(held);
        ASSERT_FALSE(matches.empty());
        EXPECT_EQ(matches.front().strProtocol, row.first ? row.first : row.name);
        EXPECT_EQ(matches.front().bRepeatDecoded, row.bRepeat);
        EXPECT_EQ(matches.front().bHasToggle, row.bToggle);
    }
    // A NEC repeat code alone is no NEC frame.
    CIrSignal ditto;
    ditto.introUs = {9024, 2256, 564, 96000};
    EXPECT_TRUE(set.Decode(ditto).empty()) << Describe(set.Decode(ditto));
}

TEST(ProtocolRoundTrip, EveryFitIsListedAndOnlyFitsOfTheWholeSignal)
{
    // Fits that read the same durations are all listed, the more specific
    // first; one that explains only a part another fit explains is no fit.
    const CProtocolSet& set = CProtocolSet::Shipped();
    struct Row {
        const char* name;
        std::map<std::string, long long> parameters;
        int repeats;
        const char* fits;
    };
    const Row rows[] = {
        // NEC2 and Pioneer read the frame but not NEC1's repeat code.
        {"NEC1", {{"D", 4}, {"F", 8}}, 2, " [NEC1 D=4 F=8] [NEC1-f16 D=4 F=8] [NEC1-ext D=64260 F=8]"},
        // One frame alone is NEC: NEC1 and NEC2 need their repeat part.
        {"NEC1",
         {{"D", 4}, {"F", 8}},
         0,
         " [NEC D=4 F=8] [NEC-f16 D=4 F=8] [Pioneer D=4 F=8] [Pioneer-2Part D0=4 F0=8] [NEC1-ext D=64260 F=8] "
         "[NEC-Shirriff-32 data=551489775] [Pioneer-ir D=4 F=8]"},
        // F with no complement: NEC and NEC1-ext refuse the bits NEC-f16 takes.
        {"NEC1-f16",
         {{"D", 4}, {"F", 0x34}, {"E", 0x12}},
         0,
         " [NEC-f16 D=4 E=18 F=52] [NEC-Shirriff-32 data=551496776]"},
        // Repeated whole frames do not fit NEC1; Pioneer's timing and carrier are further off.
        {"NEC2",
         {{"D", 4}, {"F", 8}},
         2,
         " [NEC2 D=4 F=8] [NEC2-f16 D=4 F=8] [Pioneer D=4 F=8] [Pioneer-ir D=4 F=8] [Pioneer-2Part D0=4 F0=8]"},
        // Pioneer's device numbers make the 40 kHz frames Pioneer; with others they are NEC2.
        {"Pioneer",
         {{"D", 0xA5}, {"F", 8}},
         2,
         " [Pioneer D=165 F=8] [NEC2 D=165 F=8] [NEC2-f16 D=165 F=8] [Pioneer-ir D=165 F=8] [Pioneer-2Part D0=165 "
         "F0=8]"},
        {"Pioneer",
         {{"D", 4}, {"F", 8}},
         2,
         " [NEC2 D=4 F=8] [Pioneer D=4 F=8] [NEC2-f16 D=4 F=8] [Pioneer-ir D=4 F=8] [Pioneer-2Part D0=4 F0=8]"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " with " + std::to_string(row.repeats) + " repeats");
        CIrSignal signal;
        std::string error;
        ASSERT_TRUE(set.Encode(row.name, row.parameters, signal, error)) << error;
        const CIrSignal held = Held(signal, row.repeats);
        EXPECT_EQ(Describe(set.Decode(held)), row.fits);
        // The same fits, the same first, with the repeat part split off as a
        // learned or Pronto code has it; the timing that orders the others
        // (Pioneer-2Part and NEC2-f16) is measured over other durations.
        if (row.repeats > 0) {
            const auto split = set.Decode(signal);
            ASSERT_FALSE(split.empty());
            EXPECT_EQ(" [" + split.front().strProtocol,
                      std::string(row.fits).substr(0, split.front().strProtocol.size() + 2));
            std::vector<std::string> a, b;
            for (const CProtocolMatch& m : split) a.push_back(Describe({m}));
            for (const CProtocolMatch& m : set.Decode(held)) b.push_back(Describe({m}));
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
            EXPECT_EQ(a, b);
        }
    }
}

TEST(ProtocolRoundTrip, ProtocolsOfOneFrameLayoutEachReadTheirOwnFields)
{
    // Frames alike but for how their bits are split into fields are walked
    // once per signal; each protocol still reads its own fields, in its own
    // bit order, and one that refuses the bits leaves the others theirs.
    CProtocolSet set;
    std::string error;
    ASSERT_TRUE(set.AddText("Lsb8x8 = {38k,700}<1,-1|1,-3>(16,-8,D:8,F:8,1,-40m)[D:0..255,F:0..255]\n"
                            "Lsb4x12 = {38k,700}<1,-1|1,-3>(16,-8,X:4,Y:12,1,-40m)[X:0..15,Y:0..4095]\n"
                            "LsbCheck = {38k,700}<1,-1|1,-3>(16,-8,D:8,~D:8,1,-40m)[D:0..255]\n"
                            "Msb8x8 = {38k,500,msb}<1,-1|1,-2>(16,-8,D:8,F:8,1,-40m)[D:0..255,F:0..255]\n"
                            "Msb4x12 = {38k,500,msb}<1,-1|1,-2>(16,-8,X:4,Y:12,1,-40m)[X:0..15,Y:0..4095]\n",
                            "layouts.irp", error))
        << error;
    struct Row {
        const char* name;
        std::map<std::string, long long> parameters;
        const char* fits;
    };
    const Row rows[] = {
        // D=0x12 goes out 0,1,0,0,1,0,0,0: X takes the first four, Y the rest and F.
        {"Lsb8x8", {{"D", 0x12}, {"F", 0x34}}, " [Lsb8x8 D=18 F=52] [Lsb4x12 X=2 Y=833]"},
        {"Lsb8x8", {{"D", 0x12}, {"F", 0xED}}, " [LsbCheck D=18] [Lsb8x8 D=18 F=237] [Lsb4x12 X=2 Y=3793]"},
        // Most significant bit first: X is D's high nibble, Y its low one and F.
        {"Msb8x8", {{"D", 0x12}, {"F", 0x34}}, " [Msb8x8 D=18 F=52] [Msb4x12 X=1 Y=564]"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CIrSignal signal;
        ASSERT_TRUE(set.Encode(row.name, row.parameters, signal, error)) << error;
        EXPECT_EQ(Describe(set.Decode(signal)), row.fits);
    }
}

TEST(ProtocolRoundTrip, ACodeLearnedAsASingleTransmissionDecodes)
{
    // Learned with no repeat, the capture ends at the last mark and the code
    // holds a final space as long as that mark, in the intro as in a repeat.
    const CProtocolSet& set = CProtocolSet::Shipped();
    // A frame alone of NEC1 and of NECx1 (Samsung32) is NEC and NECx.
    const std::pair<const char*, const char*> rows[] = {{"NEC1", "NEC"}, {"Samsung32", "NECx"}, {"JVC", "JVC"}};
    for (const auto& [name, first] : rows) {
        SCOPED_TRACE(name);
        CIrSignal signal;
        std::string error;
        ASSERT_TRUE(set.Encode(name, {{"D", 3}, {"F", 9}}, signal, error)) << error;
        // One frame: the intro, or the repeat of an (X)* protocol.
        CIrSignal learned = Held(signal, signal.introUs.empty() ? 1 : 0);
        learned.introUs.back() = learned.introUs[learned.introUs.size() - 2];
        const auto intro = set.Decode(learned);
        ASSERT_FALSE(intro.empty());
        EXPECT_EQ(intro.front().strProtocol, first);
        std::swap(learned.introUs, learned.repeatUs);
        const auto repeat = set.Decode(learned);
        ASSERT_FALSE(repeat.empty());
    }
}

TEST(ProtocolRoundTrip, AFrameStartsWithAnyGapItsMatchTakes)
{
    // Protocols are ruled out by the gap after a frame's first flash before
    // they are matched; the bound is the match's own: NEC's 4512 us leader
    // gap within its tolerance (0.2 * 4512 + 150 us), Dish Network's 6090 us
    // one, the last of its leader, from half its length.
    const CProtocolSet& set = CProtocolSet::Shipped();
    struct Row {
        const char* name;
        std::map<std::string, long long> parameters;
        int gapUs;
        bool fits;
    };
    const Row rows[] = {
        {"NEC", {{"D", 4}, {"F", 8}}, 3460, true},
        {"NEC", {{"D", 4}, {"F", 8}}, 3459, false},
        {"Dish_Network", {{"F", 9}, {"S", 3}, {"D", 7}}, 3045, true},
        {"Dish_Network", {{"F", 9}, {"S", 3}, {"D", 7}}, 3044, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " with a leader gap of " + std::to_string(row.gapUs) + " us");
        CIrSignal signal;
        std::string error;
        ASSERT_TRUE(set.Encode(row.name, row.parameters, signal, error)) << error;
        signal.repeatUs.clear();
        signal.introUs[1] = row.gapUs;
        const auto matches = set.Decode(signal);
        const bool found = std::any_of(matches.begin(), matches.end(), [&](const CProtocolMatch& m) {
            return m.strProtocol == row.name && m.parameters == row.parameters;
        });
        EXPECT_EQ(found, row.fits) << Describe(matches);
    }
}

TEST(ProtocolRoundTrip, NothingFitsNoise)
{
    const CProtocolSet& set = CProtocolSet::Shipped();
    unsigned seed = 3;
    for (int k = 0; k < 200; ++k) {
        CIrSignal noise;
        const int n = 2 + int(Next(seed) % 200);
        for (int i = 0; i < n; ++i) noise.introUs.push_back(100 + int(Next(seed) % 3000));
        const auto matches = set.Decode(noise);
        EXPECT_TRUE(matches.empty()) << k << Describe(matches);
    }
}

class ProtocolLearnTest : public CModelLearnFixture {};

TEST_F(ProtocolLearnTest, EveryProtocolDecodesAfterLearning)
{
    const CProtocolSet& set = CProtocolSet::Shipped();
    struct Setting {
        int nRate;
        double dJitter;
    };
    static constexpr Setting settings[] = {{1, 0}, {2, 0}, {3, 0}, {1, 8}, {2, 8}, {3, 8}};
    for (const CProtocolRow& row : ProtocolRows()) {
        SCOPED_TRACE(row.name);
        CIrSignal signal;
        std::string error;
        ASSERT_TRUE(set.Encode(row.name, row.parameters, signal, error)) << error;
        for (const Setting& setting : settings) {
            SCOPED_TRACE("rate " + std::to_string(setting.nRate) + " jitter " + std::to_string(setting.dJitter));
            CLearnSettings learn;
            learn.nRate = setting.nRate;
            learn.dJitterPercent = setting.dJitter;
            CIrSignal learned;
            ASSERT_TRUE(LearnSignal(signal, 3, learn, learned));
            ExpectDecoded(row, set.Decode(learned));
        }
    }
}

} // namespace
