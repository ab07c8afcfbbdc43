// The built-in signals keep their protocols' timing; jitter is repeatable;
// signal text parses or says why not.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>

#include "sim/Signal.h"

namespace {

int Sum(const std::vector<int>& d, std::size_t from, std::size_t to)
{
    return std::accumulate(d.begin() + long(from), d.begin() + long(to), 0);
}

TEST(Signals, EveryNameIsFound)
{
    for (const std::string& name : Signals::Names()) {
        SCOPED_TRACE(name);
        CHeldKey signal;
        ASSERT_TRUE(Signals::Find(name, signal));
        EXPECT_EQ(name, signal.strName);
        EXPECT_GE(signal.HeldUs().size(), 4u);
        const std::vector<int> held = signal.HeldUs();
        EXPECT_TRUE(std::all_of(held.begin(), held.end(), [](int d) { return d > 0; }));
    }
    CHeldKey signal;
    EXPECT_FALSE(Signals::Find("no-such-key", signal));
}

// A 34-pair frame (header, 32 bits, stop mark with the gap), then repeat
// codes of two pairs, every one starting 108 ms after the one before.
TEST(Signals, NecFrameThenRepeatCodes)
{
    const CHeldKey nec = Signals::NecHeld(0x00, 0x45, 2);
    const std::vector<int>& d = nec.HeldUs();
    EXPECT_EQ(38000, nec.signal.nCarrierHz);
    ASSERT_EQ(2u * 34 + 2 * 2 * 2, d.size());
    EXPECT_EQ(9000, d[0]);
    EXPECT_EQ(4500, d[1]);
    EXPECT_EQ(108'000, Sum(d, 0, 68));
    EXPECT_EQ((std::vector<int>{9000, 2250, 560}), std::vector<int>(d.begin() + 68, d.begin() + 71));
    EXPECT_EQ(108'000, Sum(d, 68, 72));
    EXPECT_EQ(108'000, Sum(d, 72, 76));
    // Address 0x00 then its complement: eight short spaces, then eight long.
    for (int bit = 0; bit < 16; ++bit) EXPECT_EQ(bit < 8 ? 560 : 1690, d[size_t(3 + 2 * bit)]) << bit;
    // Command 0x45, LSB first: 1 0 1 0 0 0 1 0.
    constexpr int kCommandBits[8] = {1, 0, 1, 0, 0, 0, 1, 0};
    for (int bit = 0; bit < 8; ++bit) EXPECT_EQ(kCommandBits[bit] ? 1690 : 560, d[size_t(35 + 2 * bit)]) << bit;
}

// As a neutral signal the held key is one frame as the intro and one repeat
// code as the repeat part, the hold counting the copies of the latter.
TEST(Signals, HeldKeysAreAnIntroAndCopiesOfTheRepeatPart)
{
    const CHeldKey nec = Signals::NecHeld(0x00, 0x45, 2);
    EXPECT_EQ(68u, nec.signal.introUs.size());
    EXPECT_EQ((std::vector<int>{9000, 2250, 560, 108'000 - 11'810}), nec.signal.repeatUs);
    EXPECT_EQ(2, nec.nRepeats);
    // A frame sent three times: one intro and two repeats of the same frame.
    const CHeldKey rc5 = Signals::Rc5Held(0x05, 0x0C, 3);
    EXPECT_EQ(rc5.signal.introUs, rc5.signal.repeatUs);
    EXPECT_EQ(2, rc5.nRepeats);
    EXPECT_TRUE(Signals::Rc5Held(0x05, 0x0C, 0).HeldUs().empty());
    // Jitter differs copy by copy: the result is one intro.
    const CHeldKey jittered = Signals::WithJitter(nec, 5, 7);
    EXPECT_FALSE(jittered.signal.HasRepeat());
    EXPECT_EQ(nec.HeldUs().size(), jittered.signal.introUs.size());
}

struct FrameRow {
    const char* name;
    int carrierHz;
    int periodUs;
    std::vector<int> onlyDurations; // every duration is one of these, the gaps aside
};

TEST(Signals, Rc5AndSonyKeepTheirCarriersAndPeriods)
{
    const FrameRow rows[] = {
        {"rc5", 36000, 114'000, {889, 1778}},
        {"sony12", 40000, 45'000, {2400, 1200, 600}},
    };
    for (const FrameRow& row : rows) {
        SCOPED_TRACE(row.name);
        CHeldKey signal;
        ASSERT_TRUE(Signals::Find(row.name, signal));
        EXPECT_EQ(row.carrierHz, signal.signal.nCarrierHz);
        const std::vector<int>& d = signal.HeldUs();
        ASSERT_EQ(0u, d.size() % 2);
        // Three copies: the durations split into three frames of one period.
        const std::size_t frame = d.size() / 3;
        for (int copy = 0; copy < 3; ++copy) EXPECT_EQ(row.periodUs, Sum(d, copy * frame, (copy + 1) * frame));
        for (std::size_t i = 0; i < d.size(); ++i) {
            if (i % frame == frame - 1) continue; // the gap
            EXPECT_NE(row.onlyDurations.end(), std::find(row.onlyDurations.begin(), row.onlyDurations.end(), d[i]))
                << i;
        }
    }
}

TEST(Signals, LongUnmodulatedAndManyDurations)
{
    CHeldKey signal;
    ASSERT_TRUE(Signals::Find("long", signal));
    EXPECT_GT(signal.HeldUs().size(), 2u * 200);
    ASSERT_TRUE(Signals::Find("unmodulated", signal));
    EXPECT_EQ(0, signal.signal.nCarrierHz);
    ASSERT_TRUE(Signals::Find("many-durations", signal));
    const std::vector<int> held = signal.HeldUs();
    std::set<int> distinct(held.begin(), held.end() - 1);
    distinct.erase(*distinct.rbegin()); // the gap between the frames
    EXPECT_GE(distinct.size(), 16u);
    for (auto it = std::next(distinct.begin()); it != distinct.end(); ++it)
        EXPECT_GE(*it, *std::prev(it) * 6 / 5) << *it; // at least 20 % apart
}

TEST(Signals, JitterIsBoundedAndRepeatable)
{
    const CHeldKey nec = Signals::NecHeld(0x00, 0x45, 1);
    const CHeldKey a = Signals::WithJitter(nec, 5, 7), b = Signals::WithJitter(nec, 5, 7);
    const CHeldKey c = Signals::WithJitter(nec, 5, 8);
    EXPECT_EQ(a.HeldUs(), b.HeldUs());
    EXPECT_NE(a.HeldUs(), c.HeldUs());
    EXPECT_NE(a.HeldUs(), nec.HeldUs());
    const std::vector<int> jittered = a.HeldUs(), exact = nec.HeldUs();
    for (std::size_t i = 0; i < exact.size(); ++i) {
        EXPECT_LE(std::abs(jittered[i] - exact[i]), exact[i] * 5 / 100 + 1) << i;
    }
}

struct ParseRow {
    const char* name;
    const char* text;
    bool ok;
    int carrierHz;
    double duty;
    std::vector<int> durationsUs;
};

TEST(Signals, ParseText)
{
    const ParseRow rows[] = {
        {"durations only", "9000 4500\n560", true, 38000, 0.33, {9000, 4500, 560}},
        {"settings line", "carrier=36000 duty=0.25\n889 889 1778", true, 36000, 0.25, {889, 889, 1778}},
        {"unmodulated", "carrier=0\n100 200", true, 0, 0.33, {100, 200}},
        {"tabs and blank lines", "\t100\n\n 200\t300 ", true, 38000, 0.33, {100, 200, 300}},
        {"empty", "", false, 0, 0, {}},
        {"settings without durations", "carrier=38000", false, 0, 0, {}},
        {"zero duration", "100 0 100", false, 0, 0, {}},
        {"signed, as show prints it", "+100 -5 +20", true, 38000, 0.33, {100, 5, 20}},
        {"a space signed as a mark", "100 +5", false, 0, 0, {}},
        {"fraction", "100 2.5", false, 0, 0, {}},
        {"word", "100 abc", false, 0, 0, {}},
        {"duty of 1", "duty=1 100", false, 0, 0, {}},
        {"unknown setting", "freq=38000 100", false, 0, 0, {}},
        {"setting after durations", "100 carrier=38000", false, 0, 0, {}},
    };
    for (const ParseRow& row : rows) {
        SCOPED_TRACE(row.name);
        CHeldKey signal;
        signal.signal.nCarrierHz = 12345;
        std::string error;
        ASSERT_EQ(row.ok, Signals::Parse(row.text, signal, error));
        if (!row.ok) {
            EXPECT_FALSE(error.empty());
            EXPECT_EQ(12345, signal.signal.nCarrierHz); // untouched on failure
            continue;
        }
        EXPECT_EQ(row.carrierHz, signal.signal.nCarrierHz);
        EXPECT_DOUBLE_EQ(row.duty, signal.signal.dDutyCycle);
        EXPECT_EQ(row.durationsUs, signal.HeldUs());
    }
}

} // namespace
