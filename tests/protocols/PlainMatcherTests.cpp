// The fast decoder held to the plain matcher over generated signals of
// every shipped protocol, under the shipped tolerances and under others;
// the match policy, extents measured between extents, and the reasons a
// protocol gives for not fitting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz/harness/ProtocolDecodeHarness.h"
#include "ircode/protocols/IrpBits.h"
#include "ircode/protocols/IrpDecode.h"
#include "ircode/protocols/Protocols.h"

using namespace ircode;

namespace {

using CPlans = std::vector<std::unique_ptr<ProtocolDecode::CPlan>>;

// A fixed sequence, the same on every platform.
struct CRandom {
    std::uint64_t state;
    std::uint64_t Next()
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return state >> 33;
    }
    long long In(long long low, long long high) // inclusive
    {
        return low + static_cast<long long>(Next() % static_cast<std::uint64_t>(high - low + 1));
    }
};

// Everything as one list of durations: the intro, the repeat part, the ending.
std::vector<int> Whole(const CIrSignal& s)
{
    std::vector<int> d = s.introUs;
    d.insert(d.end(), s.repeatUs.begin(), s.repeatUs.end());
    d.insert(d.end(), s.endingUs.begin(), s.endingUs.end());
    return d;
}

CIrSignal Single(const CIrSignal& s, std::vector<int> d)
{
    CIrSignal out;
    out.nCarrierHz = s.nCarrierHz;
    out.introUs = std::move(d);
    return out;
}

// The kinds of signal the decoder is built to tolerate, and some it is not.
struct CKind {
    const char* name;
    CIrSignal (*make)(const CIrSignal& clean, CRandom& random);
};

constexpr CKind kKinds[] = {
    {"clean", [](const CIrSignal& s, CRandom&) { return s; }},
    {"jittered 15 %",
     [](const CIrSignal& s, CRandom& r) {
         CIrSignal out = s;
         for (auto* part : {&out.introUs, &out.repeatUs, &out.endingUs})
             for (int& us : *part) us = static_cast<int>(us * (0.85 + 0.3 * double(r.Next() % 1001) / 1000));
         return out;
     }},
    {"jittered 25 %",
     [](const CIrSignal& s, CRandom& r) {
         CIrSignal out = s;
         for (auto* part : {&out.introUs, &out.repeatUs, &out.endingUs})
             for (int& us : *part) us = static_cast<int>(us * (0.75 + 0.5 * double(r.Next() % 1001) / 1000));
         return out;
     }},
    {"marks long, spaces short",
     [](const CIrSignal& s, CRandom& r) {
         CIrSignal out = s;
         const int bias = static_cast<int>(r.In(60, 160));
         for (auto* part : {&out.introUs, &out.repeatUs, &out.endingUs})
             for (size_t i = 0; i < part->size(); ++i) (*part)[i] += i % 2 == 0 ? bias : -bias;
         return out;
     }},
    {"marks short, spaces long",
     [](const CIrSignal& s, CRandom& r) {
         CIrSignal out = s;
         const int bias = static_cast<int>(r.In(60, 160));
         for (auto* part : {&out.introUs, &out.repeatUs, &out.endingUs})
             for (size_t i = 0; i < part->size(); ++i) (*part)[i] += i % 2 == 0 ? -bias : bias;
         return out;
     }},
    {"glitched",
     [](const CIrSignal& s, CRandom& r) {
         std::vector<int> d = Whole(s);
         for (int n = 0; n < 2 && d.size() > 2; ++n) {
             const size_t at = size_t(r.In(0, static_cast<long long>(d.size()) - 1));
             const int us = d[at];
             switch (r.Next() % 3) {
             case 0: d.insert(d.begin() + long(at), {us / 2, int(r.In(0, 99))}); break; // a spurious piece
             case 1: d.insert(d.begin() + long(at) + 1, {0, 0}); break;                 // a zero entry
             default: d.insert(d.begin() + long(at | 1), {65535, 30000}); break;        // a filler
             }
             if (at + 2 < d.size()) d[at + 2] = std::max(0, us - us / 2);
         }
         return Single(s, d);
     }},
    {"starts mid-frame",
     [](const CIrSignal& s, CRandom& r) {
         std::vector<int> d = Whole(s);
         const size_t cut = 2 * size_t(r.In(1, std::max<long long>(1, static_cast<long long>(d.size()) / 4)));
         d.erase(d.begin(), d.begin() + long(std::min(cut, d.size())));
         return Single(s, d);
     }},
    {"ends early",
     [](const CIrSignal& s, CRandom& r) {
         std::vector<int> d = Whole(s);
         d.resize(size_t(r.In(static_cast<long long>(d.size()) / 2, static_cast<long long>(d.size()))));
         return Single(s, d);
     }},
    {"held: repeated three times",
     [](const CIrSignal& s, CRandom&) {
         std::vector<int> d = s.introUs;
         for (int k = 0; k < 3; ++k) d.insert(d.end(), s.repeatUs.begin(), s.repeatUs.end());
         return Single(s, d);
     }},
    {"held, then released",
     [](const CIrSignal& s, CRandom&) {
         std::vector<int> d = s.introUs;
         for (int k = 0; k < 3; ++k) d.insert(d.end(), s.repeatUs.begin(), s.repeatUs.end());
         d.insert(d.end(), s.endingUs.begin(), s.endingUs.end());
         return Single(s, d);
     }},
    {"the ending's first duration lost",
     [](const CIrSignal& s, CRandom&) {
         CIrSignal out = s;
         if (out.endingUs.size() >= 2) out.endingUs.erase(out.endingUs.begin(), out.endingUs.begin() + 2);
         return out;
     }},
    {"repeat part cut elsewhere",
     [](const CIrSignal& s, CRandom& r) {
         CIrSignal out = s;
         std::vector<int>& rep = out.repeatUs;
         if (rep.size() >= 4) {
             const size_t at = 2 * size_t(r.In(1, static_cast<long long>(rep.size()) / 2 - 1));
             std::rotate(rep.begin(), rep.begin() + long(at), rep.end());
         }
         return out;
     }},
    {"stand-in final space",
     [](const CIrSignal& s, CRandom&) {
         std::vector<int> d = Whole(s);
         if (d.size() >= 2 && d.size() % 2 == 0) d.back() = d[d.size() - 2];
         return Single(s, d);
     }},
    {"noise",
     [](const CIrSignal& s, CRandom& r) {
         std::vector<int> d(size_t(r.In(2, 80)));
         for (int& us : d) us = static_cast<int>(r.In(0, 3) == 0 ? r.In(4000, 30000) : r.In(50, 3000));
         return Single(s, d);
     }},
};

CIrSignal Encoded(const CProtocolSet& set, const ProtocolDecode::CPlan& plan, CRandom& random)
{
    std::map<std::string, long long> values;
    for (const CIrpParameter& parameter : plan.protocol.parameters)
        if (!parameter.bHasDefault || random.Next() % 2 == 0)
            values[plan.protocol.names[size_t(parameter.nName)]] = random.In(parameter.nMin, parameter.nMax);
    CIrSignal signal;
    std::string error;
    EXPECT_TRUE(set.Encode(plan.strName, values, signal, error)) << plan.strName << ": " << error;
    return signal;
}

// Every kind of signal of every shipped protocol, compared on every plan.
void CompareOverGeneratedSignals(const CPlans& plans, int codesPerKind)
{
    const CProtocolSet& set = CProtocolSet::Shipped();
    const CPlans& shipped = ProtocolDecode::ShippedPlans();
    CIrpDecoder decoder; // kept across signals: its memos must agree too
    CRandom random{1234};
    for (const auto& plan : shipped) {
        for (const CKind& kind : kKinds) {
            SCOPED_TRACE(plan->strName + ", " + kind.name);
            for (int code = 0; code < codesPerKind; ++code) {
                const CIrSignal signal = kind.make(Encoded(set, *plan, random), random);
                const std::string problem = ProtocolDecode::CompareOn(signal, plans, decoder);
                ASSERT_EQ(problem, "") << "code " << code;
            }
        }
    }
}

TEST(PlainMatcher, FastDecoderGivesItsAnswersOnEveryKindOfSignal)
{
    ASSERT_GE(ProtocolDecode::ShippedPlans().size(), 29u);
    CompareOverGeneratedSignals(ProtocolDecode::ShippedPlans(), 8);
}

// Prefilters read the same policy as the matcher: under wider and narrower
// tolerances they still rule out only what the matcher refuses.
TEST(PlainMatcher, PrefiltersAgreeWithTheMatcherUnderOtherTolerances)
{
    std::ifstream in(ShippedProtocolPath());
    std::stringstream text;
    text << in.rdbuf();
    struct CPolicyRow {
        const char* name;
        CIrpMatchPolicy policy;
    };
    const CPolicyRow rows[] = {
        {"wide", {0.4, 250, 100, 0.3, 15000, 300}},
        {"narrow", {0.08, 40, 50, 0.8, 40000, 60}},
        {"absolute only", {0, 300, 100, 0.5, 20000, 150}},
    };
    for (const CPolicyRow& row : rows) {
        SCOPED_TRACE(row.name);
        const CPlans plans = ProtocolDecode::LoadPlans(text.str(), row.policy);
        ASSERT_FALSE(plans.empty());
        CompareOverGeneratedSignals(plans, 2);
    }
}

const ProtocolDecode::CPlan& Plan(const CPlans& plans, const std::string& name)
{
    for (const auto& plan : plans)
        if (plan->strName == name) return *plan;
    throw std::runtime_error("no plan " + name);
}

// The tolerance a protocol is compiled with is the one it is matched with.
TEST(PlainMatcher, APolicyWidensOrNarrowsWhatFits)
{
    CIrSignal signal;
    std::string error;
    ASSERT_TRUE(CProtocolSet::Shipped().Encode("NEC1", {{"D", 4}, {"F", 8}}, signal, error)) << error;
    for (int& us : signal.introUs) us = us * 13 / 10; // 30 % slow: outside 20 % + 150 us for the leader
    CIrpInput input;
    PrepareIrpInput(signal, input);
    const CIrpMatchPolicy wide{0.4, 150, 100, 0.5, 20000, 150};
    const CIrpProtocol& nec1 = Plan(ProtocolDecode::ShippedPlans(), "NEC1").protocol;
    const CIrpCompiled shipped = CompileIrp(nec1), widened = CompileIrp(nec1, wide);
    CIrpDecoder decoder;
    CIrpDecoded decoded;
    EXPECT_FALSE(DecodeIrp(nec1, shipped, input, decoder, decoded));
    EXPECT_FALSE(DecodeIrpPlain(nec1, shipped, input, decoded));
    EXPECT_TRUE(DecodeIrp(nec1, widened, input, decoder, decoded));
    EXPECT_TRUE(DecodeIrpPlain(nec1, widened, input, decoded));
}

CIrpProtocol Parsed(const std::string& irp)
{
    CIrpProtocol protocol;
    std::string error;
    int column = 0;
    EXPECT_TRUE(ParseIrp(irp, protocol, error, column)) << irp << ": " << error;
    return protocol;
}

// A stream holding two extents: the second runs from the end of the first.
TEST(PlainMatcher, AnExtentRunsFromTheEndOfTheExtentBeforeIt)
{
    const CIrpProtocol protocol =
        Parsed("{38k,264}<1,-3|1,-7>(D:5,F:8,0:2,1,^67m,D:5,~F:8,3:2,1,^67m)[D:0..31,F:0..255]");
    const CIrpCompiled compiled = CompileIrp(protocol);
    // D=2, F=0xE1, each half 67 ms long from its own start.
    const auto half = [](unsigned bits, int count, std::vector<int>& d) {
        int us = 0;
        for (int i = 0; i < count; ++i) {
            d.push_back(264);
            d.push_back(-(bits >> i & 1 ? 7 * 264 : 3 * 264));
            us += 264 + (bits >> i & 1 ? 7 : 3) * 264;
        }
        d.push_back(264);
        d.push_back(-(67000 - us - 264));
    };
    std::vector<int> signed_;
    half(2u | 0xE1u << 5 | 0u << 13, 15, signed_);
    half(2u | (0xE1u ^ 0xFFu) << 5 | 3u << 13, 15, signed_);
    CIrSignal signal;
    for (int us : signed_) signal.introUs.push_back(std::abs(us));
    CIrpInput input;
    PrepareIrpInput(signal, input);
    CIrpDecoder decoder;
    CIrpDecoded fast, plain;
    ASSERT_TRUE(DecodeIrpPlain(protocol, compiled, input, plain));
    ASSERT_TRUE(DecodeIrp(protocol, compiled, input, decoder, fast));
    EXPECT_EQ(fast.nEnd, signal.introUs.size());
    EXPECT_EQ(plain.env.values[size_t(protocol.FindName("F"))], 0xE1);
    // Measured from the stream's start, the second extent would have passed
    // and taken any gap at all; from the first extent's end it wants ~50 ms.
    signal.introUs.back() = 2000;
    PrepareIrpInput(signal, input);
    EXPECT_FALSE(DecodeIrpPlain(protocol, compiled, input, plain));
    EXPECT_FALSE(DecodeIrp(protocol, compiled, input, decoder, fast));
}

// A frame of a fixed number of durations is ruled out where its final gap
// cannot be: held at the edges of the trailing rule, within tolerance, an
// extent's rest and a capture that ends in the gap's place or before it.
TEST(PlainMatcher, AFixedFrameEndsWhereTheMatcherEndsIt)
{
    struct CEndRow {
        const char* name;
        const char* irp;
        int finalUs; // the last measured gap; 0: none, the capture ends there
        int cut;     // durations taken off the end besides
        bool fits;
    };
    // Four short bits; the gap closes at 20 ms (least 10 ms), the extent at
    // 30 ms from the start: its rest is 30 - 10.5 = 19.5 ms (least 9.75 ms).
    constexpr const char* kGap = "{38k,500}<1,-1|1,-3>(6,-6,F:4,1,-20m)[F:0..15]";
    constexpr const char* kExtent = "{38k,500}<1,-1|1,-3>(6,-6,F:4,1,^30m)[F:0..15]";
    constexpr const char* kNested = "{38k,500}<1,-1|1,-3>((6,-6,F:4,1,-20m)2,6,-6,F:4,1,-20m)[F:0..15]";
    constexpr CEndRow kRows[] = {
        {"gap at the trailing least", kGap, 10000, 0, true},
        {"gap just under it", kGap, 9999, 0, false},
        {"a bit's gap in its place", kGap, 1500, 0, false},
        {"gap missing", kGap, 0, 0, true},
        {"a flash missing too", kGap, 0, 1, false},
        {"extent's rest at its least", kExtent, 9750, 0, true},
        {"extent's rest just under it", kExtent, 9749, 0, false},
        {"nested copy within tolerance", kNested, 20000 - 4150, 0, true},
        {"nested copy outside it", kNested, 20000 - 4151, 0, false},
    };
    for (const CEndRow& row : kRows) {
        SCOPED_TRACE(row.name);
        const CIrpProtocol protocol = Parsed(row.irp);
        const CIrpCompiled compiled = CompileIrp(protocol);
        ASSERT_NE(compiled.frameEnd.nCount, 0);
        // F=0: four short bits; the nested form's second copy and third frame as the first.
        std::vector<int> frame{3000, 3000, 500, 500, 500, 500, 500, 500, 500, 500, 500};
        CIrSignal signal;
        for (int copy = 0; copy < (row.irp == kNested ? 3 : 1); ++copy) {
            signal.introUs.insert(signal.introUs.end(), frame.begin(), frame.end());
            signal.introUs.push_back(copy == 0 ? row.finalUs : 20000);
        }
        if (row.finalUs == 0) signal.introUs.erase(signal.introUs.begin() + 11);
        signal.introUs.resize(signal.introUs.size() - size_t(row.cut));
        CIrpInput input;
        PrepareIrpInput(signal, input);
        CIrpDecoder decoder;
        CIrpDecoded fast, plain;
        EXPECT_EQ(DecodeIrpPlain(protocol, compiled, input, plain), row.fits);
        EXPECT_EQ(DecodeIrp(protocol, compiled, input, decoder, fast), row.fits);
    }
}

// A frame's first flash is bounded by what may merge with it: nothing for
// a flash of no length, any flash that follows it, and the flash that leads
// each symbol of a bitfield after it (RC5's start bit).
TEST(PlainMatcher, AFirstFlashTakesWhatMergesWithIt)
{
    struct CMergeRow {
        const char* name;
        const char* irp;
        int over; // the measured first flash beyond its least merged length; -1: one past the tolerance
        bool fits;
    };
    constexpr const char* kNothing = "{38k,400}<1,-1|1,-3>(0,1,-80m)+";
    constexpr const char* kFlashes = "{38k,400}<1,-1|1,-3>(1,4,-80m)+";
    constexpr const char* kBits = "{36k,889,msb}<1,-1|-1,1>(1,F:2,-20m)[F:0..3]";
    constexpr CMergeRow kRows[] = {
        {"a flash of no length sends nothing", kNothing, 0, true},
        {"two flashes are one", kFlashes, 0, true},
        {"a bit's flash merged", kBits, 0, true},
        {"a bit's flash merged, within tolerance", kBits, 200, true},
        {"a bit's flash merged, past tolerance", kBits, -1, false},
    };
    for (const CMergeRow& row : kRows) {
        SCOPED_TRACE(row.name);
        const CIrpProtocol protocol = Parsed(row.irp);
        const CIrpCompiled compiled = CompileIrp(protocol);
        CIrSignal signal;
        if (row.irp == kBits) {
            // F=0: the start bit's flash and the first bit's, then the second bit.
            const int over = row.over >= 0 ? row.over : int(compiled.policy.Tolerance(889)) + 1;
            signal.introUs = {1778 + over, 889, 889, 20889};
        } else {
            signal.introUs = {row.irp == kNothing ? 400 : 2000, 80000};
        }
        CIrpInput input;
        PrepareIrpInput(signal, input);
        CIrpDecoder decoder;
        CIrpDecoded fast, plain;
        EXPECT_EQ(DecodeIrpPlain(protocol, compiled, input, plain), row.fits);
        EXPECT_EQ(DecodeIrp(protocol, compiled, input, decoder, fast), row.fits);
    }
}

TEST(PlainMatcher, AProtocolMayHaveMoreThanTwentyFourNames)
{
    std::string fields, ranges;
    for (int i = 0; i < 30; ++i) {
        const std::string name = "P" + std::to_string(i);
        fields += name + ":1,";
        ranges += (i ? "," : "") + name + ":0..1";
    }
    CProtocolSet set;
    std::string error;
    ASSERT_TRUE(set.AddText("Wide = {38k,500}<1,-1|1,-3>(8,-4," + fields + "1,-50m)[" + ranges + "]\n", "wide", error))
        << error;
    std::map<std::string, long long> values;
    for (int i = 0; i < 30; ++i) values["P" + std::to_string(i)] = (i * 7 + 3) % 5 % 2;
    CIrSignal signal;
    ASSERT_TRUE(set.Encode("Wide", values, signal, error)) << error;
    const std::vector<CProtocolMatch> matches = set.Decode(signal);
    ASSERT_FALSE(matches.empty());
    EXPECT_EQ(matches[0].strProtocol, "Wide");
    EXPECT_EQ(matches[0].parameters, values);
}

TEST(PlainMatcher, ExplainSaysWhereAndHowAProtocolMisses)
{
    CIrSignal signal;
    std::string error;
    const CProtocolSet& set = CProtocolSet::Shipped();
    ASSERT_TRUE(set.Encode("NEC1", {{"D", 4}, {"F", 8}}, signal, error)) << error;
    CProtocolExplanation explanation;
    ASSERT_TRUE(set.Explain(signal, "NEC1", explanation));
    EXPECT_TRUE(explanation.bFits);
    EXPECT_EQ(explanation.match.parameters.at("F"), 8);
    struct CMissRow {
        const char* name;
        size_t nIndex; // the duration spoilt
        int nUs;
        const char* want; // in the reason
    };
    const CMissRow rows[] = {
        {"a bit's gap between the symbols", 3, 1100, "duration 3 (gap) was 1100 us, wanted 1692 us +-488 (bit 0 of D)"},
        {"a flash inside the data", 20, 1500,
         "duration 20 was a flash of 1500 us (564 us of it taken before), wanted a gap of 564 us +-263 (bit 1 of S)"},
        {"a complement", 53, 564, "~F read 0x0, which disagrees"},
    };
    for (const CMissRow& row : rows) {
        SCOPED_TRACE(row.name);
        CIrSignal spoilt = signal;
        spoilt.introUs[row.nIndex] = row.nUs;
        if (row.nIndex == 53)
            for (size_t i = 35; i < 66; i += 2) spoilt.introUs[i] = 564; // ~F all zero bits
        ASSERT_TRUE(set.Explain(spoilt, "NEC1", explanation));
        EXPECT_FALSE(explanation.bFits);
        EXPECT_NE(explanation.strWhyNot.find(row.want), std::string::npos) << explanation.strWhyNot;
    }
    EXPECT_FALSE(set.Explain(signal, "NoSuchProtocol", explanation));
}

TEST(IrpBits, MaskReverseAndCount)
{
    struct CRow {
        const char* name;
        long long width, mask;
        long long value, reversed;
    };
    constexpr CRow rows[] = {
        {"none", 0, 0, 0x5, 0},
        {"one", 1, 1, 0x3, 1},
        {"a byte", 8, 0xFF, 0x01, 0x80},
        {"63 bits is not 64", 63, 0x7FFFFFFFFFFFFFFFLL, 1, 0x4000000000000000LL},
        {"64 bits", 64, -1, 1, static_cast<long long>(0x8000000000000000ULL)},
        {"wider than 64", 70, -1, 0, 0},
    };
    for (const CRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(IrpMask(row.width), row.mask);
        EXPECT_EQ(IrpReverse(row.value, row.width), row.reversed);
    }
    EXPECT_EQ(IrpReverse(0xF0, 4), 0); // bits above the width are dropped
    EXPECT_EQ(IrpCountBits(0), 0);
    EXPECT_EQ(IrpCountBits(~std::uint64_t{0}), 64);
    EXPECT_EQ(IrpCountBits(0x8000000000000001ULL), 2);
}

} // namespace
