// Fits kept from one signal and taken by the next: a thread that decoded a
// signal's near neighbours first gives exactly the fits, in the same order,
// that a thread decoding the signal alone gives, over signals of every
// shipped protocol moved by small and large amounts.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "fuzz/harness/ProtocolDecodeHarness.h"
#include "ircode/protocols/FitReuse.h"
#include "ircode/protocols/Protocols.h"

using namespace ircode;

namespace {

struct CRandom {
    std::uint64_t state;
    std::uint64_t Next()
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return state >> 33;
    }
};

// Each duration moved by up to nPermille of itself, or by nUs.
struct CMove {
    const char* name;
    int nPermille;
    int nUs;
};

constexpr CMove kMoves[] = {
    {"as it was", 0, 0}, {"as it was again", 0, 0}, {"a microsecond", 0, 1}, {"1 %", 10, 0},           {"3 %", 30, 0},
    {"6 %", 60, 0},      {"10 %", 100, 0},          {"15 %", 150, 0},        {"back as it was", 0, 0},
};

CIrSignal Moved(const CIrSignal& signal, const CMove& move, CRandom& random)
{
    CIrSignal out = signal;
    for (auto* part : {&out.introUs, &out.repeatUs, &out.endingUs})
        for (int& us : *part) {
            const long long span = 2LL * (move.nUs + us * move.nPermille / 1000) + 1;
            us += static_cast<int>(static_cast<long long>(random.Next() % std::uint64_t(span)) - (span - 1) / 2);
        }
    return out;
}

// The fits as text, every field.
std::string Text(const std::vector<CProtocolFit>& fits)
{
    std::string text;
    for (const CProtocolFit& fit : fits) {
        text += std::string(fit.protocol);
        for (size_t p = 0; p < fit.nParameters; ++p)
            text += " " + std::string(fit.parameters[p].first) + "=" + std::to_string(fit.parameters[p].second);
        text += " [" + std::string(fit.flipperProtocol) + " " + std::to_string(fit.nFlipperAddress) + " " +
                std::to_string(fit.nFlipperCommand) + "] repeat " + std::to_string(fit.bRepeatDecoded) + " toggle " +
                std::to_string(fit.bHasToggle) + " frames " + std::to_string(fit.nMinFrames) + " partial " +
                std::to_string(fit.bPartial) + " end " + std::to_string(fit.nEnd) + "; ";
    }
    return text;
}

// Decoded on a thread of its own: nothing kept from signals before.
std::string Alone(const CIrSignal& signal)
{
    std::string text;
    std::thread([&] {
        std::vector<CProtocolFit> fits;
        CProtocolSet::Shipped().DecodeFits(signal, fits);
        text = Text(fits);
    }).join();
    return text;
}

CIrSignal Encoded(const CProtocolSet& set, const ProtocolDecode::CPlan& plan, CRandom& random)
{
    std::map<std::string, long long> values;
    for (const CIrpParameter& parameter : plan.protocol.parameters)
        if (!parameter.bHasDefault || random.Next() % 2 == 0)
            values[plan.protocol.names[size_t(parameter.nName)]] =
                parameter.nMin +
                static_cast<long long>(random.Next() % std::uint64_t(parameter.nMax - parameter.nMin + 1));
    CIrSignal signal;
    std::string error;
    EXPECT_TRUE(set.Encode(plan.strName, values, signal, error)) << plan.strName << ": " << error;
    return signal;
}

} // namespace

// On a thread of its own, so that what earlier tests decoded is not kept.
void CompareNeighbours()
{
    const CProtocolSet& set = CProtocolSet::Shipped();
    CRandom random{77};
    const size_t reusedBefore = FitsReusedOnThisThread();
    size_t signals = 0;
    std::vector<CProtocolFit> fits;
    for (const auto& plan : ProtocolDecode::ShippedPlans()) {
        if (set.IsDecodeOnly(plan->strName)) continue;
        const CIrSignal clean = Encoded(set, *plan, random);
        // A key pressed and a key held: one frame, which a recording ends
        // with the long gap before the next key, and the repeat part as well.
        CIrSignal frame = clean;
        frame.repeatUs.clear();
        frame.endingUs.clear();
        if (!frame.introUs.empty() && frame.introUs.size() % 2 == 0)
            frame.introUs.back() = std::max(frame.introUs.back(), 100000);
        for (const CIrSignal& signal : {frame, clean})
            for (const CMove& move : kMoves) {
                SCOPED_TRACE(plan->strName + ", moved " + move.name);
                const CIrSignal moved = Moved(signal, move, random);
                set.DecodeFits(moved, fits);
                ASSERT_EQ(Text(fits), Alone(moved));
                ++signals;
            }
    }
    // Many neighbours fall within what decided a signal before them.
    EXPECT_GT(FitsReusedOnThisThread() - reusedBefore, signals / 4);
}

TEST(FitReuse, KeptFitsAreTheFitsOfTheSignalAlone) { std::thread(CompareNeighbours).join(); }

TEST(FitReuse, AUserProtocolIsNotAnsweredByFitsKeptWithoutIt)
{
    CRandom random{5};
    CIrSignal signal;
    std::string error;
    ASSERT_TRUE(CProtocolSet::Shipped().Encode("NEC1", {{"D", 4}, {"F", 8}}, signal, error)) << error;
    signal.repeatUs.clear();
    std::vector<CProtocolFit> shipped, added;
    CProtocolSet::Shipped().DecodeFits(signal, shipped);
    CProtocolSet set;
    ASSERT_TRUE(
        set.AddText("Mine = {38.4k,564}<1,-1|1,-3>(16,-8,D:8,S:8,F:8,~F:8,1,^108m)[D:0..255,S:0..255,F:0..255]\n",
                    "mine.irp", error))
        << error;
    set.DecodeFits(Moved(signal, kMoves[1], random), added);
    EXPECT_EQ(Text(shipped).find("Mine"), std::string::npos);
    EXPECT_NE(Text(added).find("Mine"), std::string::npos);
}
