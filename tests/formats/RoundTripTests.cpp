// Every writable format reads back what it wrote: the same names in the same
// order, and each signal as it was but for exactly the losses the format
// declares (carrier, duty, repeat split, ending, final gap, the resolution
// of its units).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "ircode/formats/Format.h"
#include "ircode/formats/KeySignal.h"
#include "tests/capture/CorpusCaptures.h"
#include "tests/formats/FormatFixtures.h"

using namespace ircode;

namespace {

struct CLosses {
    const char* pszFormat;
    int nAssumedCarrier; // -1: the carrier is kept
    bool bDuty;          // the duty cycle is kept
    bool bSplit;         // the intro/repeat split is kept
    bool bEnding;     // an ending is kept as its own part (else: appended where the split is lost, left out where not)
    bool bGapAdded;   // a code ending at a mark gets the default gap
    bool bEndsAtMark; // the final gap is dropped
    int nToleranceUs; // the format's unit, halved
};

// clang-format off
constexpr CLosses kLosses[] = {
    {"json",          -1,    true,  true,  true,  false, false, 0},
    {"pronto",        -1,    false, true,  false, true,  false, 14},
    {"flipper",       -1,    true,  false, false, false, false, 0},
    {"lirc",          -1,    true,  false, false, true,  false, 0},
    {"broadlink",     38000, false, false, false, true,  false, 16},
    {"broadlink-hex", 38000, false, false, false, true,  false, 16},
    {"sendir",        -1,    false, true,  false, true,  false, 14},
    {"irremote",      -1,    false, false, false, false, true,  0},
    {"esphome",       -1,    false, false, false, false, false, 0},
    {"tasmota",       -1,    false, false, false, false, false, 0},
    {"mode2",         38000, false, false, false, false, false, 0},
};
// clang-format on

// Keys of one carrier (a remote format holds one): a capture that ends at
// its mark, a code with a repeat part, and one with an ending too.
CRemote CaptureRemote()
{
    CRemote remote;
    remote.strName = "tv";
    CRemoteKey capture;
    capture.named.strName = "power";
    capture.named.signal = {36000, 0.33, {9000, 4500, 560, 1690, 560, 560, 560}, {}};
    CRemoteKey held;
    held.named.strName = "vol+";
    held.named.signal = {36000, 0.33, {9000, 4500, 560, 560, 560, 45000}, {9000, 2250, 560, 96000}};
    CRemoteKey ended = held;
    ended.named.strName = "off";
    ended.named.signal.repeatUs.back() = 60000; // inside the sequence now: irremote's array holds under 65536
    ended.named.signal.endingUs = {9000, 4500, 560, 1690, 560, 40000};
    remote.keys = {capture, held, ended};
    return remote;
}

CIrSignal Expected(const CIrSignal& original, const CLosses& losses)
{
    CIrSignal expected = original;
    if (!losses.bSplit) expected = {original.nCarrierHz, original.dDutyCycle, HeldDurations(original, 1), {}};
    if (!losses.bEnding) expected.endingUs.clear();
    std::vector<int>& last = expected.HasRepeat() ? expected.repeatUs : expected.introUs;
    if (losses.bGapAdded && EndsWithMark(last)) {
        // The protocol's gap where the code decodes, else the default.
        CRemoteKey key;
        key.named.signal = expected;
        CIrSignal withGap;
        CFormatNotes notes;
        std::string error;
        EXPECT_TRUE(SignalWithGap(key, CProtocolSet::Shipped(), withGap, notes, error));
        last.push_back(HeldDurations(withGap, 1).back());
    }
    if (losses.bEndsAtMark && !EndsWithMark(last)) last.pop_back();
    if (losses.nAssumedCarrier >= 0) expected.nCarrierHz = losses.nAssumedCarrier;
    if (!losses.bDuty) expected.dDutyCycle = 0;
    // A .ir raw entry must state a duty: an unknown one is written as the usual 0.33.
    if (std::string_view(losses.pszFormat) == "flipper" && expected.dDutyCycle == 0) expected.dDutyCycle = 0.33;
    return expected;
}

void ExpectNear(const std::vector<int>& got, const std::vector<int>& want, int tolerance)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_LE(std::abs(got[i] - want[i]), tolerance) << "duration " << i;
}

TEST(RoundTrip, EachFormatLosesExactlyWhatItDeclares)
{
    const CRemote remote = CaptureRemote();
    for (const CLosses& losses : kLosses) {
        SCOPED_TRACE(losses.pszFormat);
        const CFormatRow* row = FindFormat(losses.pszFormat);
        ASSERT_TRUE(row && row->pfnWrite);
        std::string text, error;
        CFormatNotes notes;
        ASSERT_TRUE(row->pfnWrite(remote, {}, text, notes, error)) << error;
        CRemote back;
        CReadChoice choice;
        ASSERT_TRUE(ReadAnyFormat(text, "", back, choice, error)) << error << "\n" << text;
        EXPECT_EQ(choice.pFormat, row) << text;
        ASSERT_EQ(back.KeyNames(), remote.KeyNames());
        for (size_t i = 0; i < remote.keys.size(); ++i) {
            SCOPED_TRACE(remote.keys[i].Name());
            CIrSignal want = Expected(remote.keys[i].Signal(), losses);
            if (std::string_view(losses.pszFormat) == "lirc") want.introUs.back() = 96000; // one gap: the longest
            const CIrSignal& got = back.keys[i].Signal();
            if (losses.nAssumedCarrier >= 0 || losses.nToleranceUs == 0)
                EXPECT_EQ(got.nCarrierHz, want.nCarrierHz);
            else
                EXPECT_NEAR(got.nCarrierHz, want.nCarrierHz, 200);
            EXPECT_NEAR(got.dDutyCycle, want.dDutyCycle, 0.005);
            ExpectNear(got.introUs, want.introUs, losses.nToleranceUs);
            ExpectNear(got.repeatUs, want.repeatUs, losses.nToleranceUs);
            ExpectNear(got.endingUs, want.endingUs, losses.nToleranceUs);
        }
        // An ending left out is reported.
        const bool dropped = losses.bSplit && !losses.bEnding;
        EXPECT_EQ(std::any_of(notes.lines.begin(), notes.lines.end(),
                              [](const std::string& line) { return line.rfind("off: its ending", 0) == 0; }),
                  dropped);
        // A second trip changes nothing more.
        std::string again;
        ASSERT_TRUE(row->pfnWrite(back, {}, again, notes, error)) << error;
        CRemote twice;
        ASSERT_TRUE(ReadFormat(*row, again, twice, error)) << error;
        for (size_t i = 0; i < back.keys.size(); ++i) EXPECT_EQ(twice.keys[i].Signal(), back.keys[i].Signal());
    }
}

TEST(RoundTrip, ALearnedCodeThatDoesNotRepeatGetsARealGap)
{
    // The learner's code ends with a space as long as its last mark: it
    // never measured the gap. Formats that repeat need the default instead.
    CRemote remote;
    remote.strName = "tv";
    CRemoteKey key;
    key.named.strName = "power";
    CLearnedCode code = SmallLearnedCode();
    code.nIntroPairs = 3;
    code.nRepeatPairs = 0;
    key.learned = code;
    key.named.signal = SignalFromLearned(code);
    remote.keys = {key};
    ASSERT_EQ(key.Signal().introUs.back(), key.Signal().introUs[key.Signal().introUs.size() - 2]);
    for (const char* format : {"flipper", "lirc", "broadlink", "sendir"}) {
        SCOPED_TRACE(format);
        std::string text, error;
        CFormatNotes notes;
        ASSERT_TRUE(FindFormat(format)->pfnWrite(remote, {}, text, notes, error)) << error;
        ASSERT_FALSE(notes.lines.empty());
        EXPECT_NE(notes.lines[0].find("final gap of 40000 us"), std::string::npos) << notes.lines[0];
        CRemote back;
        ASSERT_TRUE(ReadFormat(*FindFormat(format), text, back, error)) << error;
        EXPECT_NEAR(HeldDurations(back.keys[0].Signal(), 1).back(), 40000, 20);
    }
}

TEST(RoundTrip, TheJsonRemoteKeepsAParsedKeyThatCannotBeBuilt)
{
    CRemote remote = MixedRemote();
    std::string text, error;
    CFormatNotes notes;
    ASSERT_TRUE(FindFormat("flipper")->pfnWrite(remote, {}, text, notes, error)) << error;
    EXPECT_NE(text.find("type: parsed\nprotocol: NEC\naddress: 07 00 00 00\ncommand: 0B 00 00 00\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("# from a file\nname: mute\n"), std::string::npos) << text;
    EXPECT_NE(text.find("note: kept\n"), std::string::npos) << text;
}

} // namespace

namespace {

// Every pair of formats on the shared captures: IN -> A -> B loses what A
// and then B declare, and nothing else. A capture a format cannot hold (its
// stated limits) is refused with a reason, and that pair is passed over.
TEST(RoundTrip, EveryPairOfFormatsOnTheSharedCaptures)
{
    std::vector<CCorpusCapture> captures =
        LoadCorpusCaptures(CorpusDirectory(IRLEARNER_SOURCE_DIR "/../shared/corpus"));
    if (captures.empty()) GTEST_SKIP() << "no shared corpus beside the checkout";
    if (captures.size() > 120) captures.resize(120); // every pair on a good share of them
    int trips = 0, refused = 0;
    for (const CLosses& a : kLosses) {
        for (const CLosses& b : kLosses) {
            SCOPED_TRACE(std::string(a.pszFormat) + " -> " + b.pszFormat);
            for (const CCorpusCapture& capture : captures) {
                SCOPED_TRACE(capture.strId);
                CRemote remote;
                remote.keys.resize(1);
                remote.keys[0].named = {"key", {capture.nCarrierHz, 0.33, capture.durationsUs, {}}};
                CRemote current = remote;
                bool written = true;
                for (const CLosses* step : {&a, &b}) {
                    std::string text, error;
                    CFormatNotes notes;
                    CWriteOptions rawCodes; // a parametric remote has the protocol's timing: its own tests
                    rawCodes.bRawOnly = true;
                    if (!FindFormat(step->pszFormat)->pfnWrite(current, rawCodes, text, notes, error)) {
                        EXPECT_FALSE(error.empty());
                        written = false;
                        break;
                    }
                    CReadChoice choice;
                    ASSERT_TRUE(ReadAnyFormat(text, "", current, choice, error)) << error << "\n" << text;
                    ASSERT_STREQ(choice.pFormat->pszName, step->pszFormat);
                }
                if (!written) {
                    ++refused;
                    continue;
                }
                ++trips;
                ASSERT_EQ(current.KeyNames(), remote.KeyNames());
                const CIrSignal want = Expected(Expected(remote.keys[0].Signal(), a), b);
                const CIrSignal& got = current.keys[0].Signal();
                // Pronto and sendir state the carrier as a period; irremote in whole kHz.
                const bool kHz =
                    std::string_view(a.pszFormat) == "irremote" || std::string_view(b.pszFormat) == "irremote";
                EXPECT_NEAR(got.nCarrierHz, want.nCarrierHz, kHz ? 500 : want.nCarrierHz / 100 + 1);
                EXPECT_NEAR(got.dDutyCycle, want.dDutyCycle, 0.005);
                const int tolerance = a.nToleranceUs + b.nToleranceUs + 1;
                ExpectNear(got.introUs, want.introUs, tolerance);
                ExpectNear(got.repeatUs, want.repeatUs, tolerance);
                if (::testing::Test::HasFailure()) return;
            }
        }
    }
    RecordProperty("trips", trips);
    RecordProperty("refused_by_a_limit", refused);
}

} // namespace
