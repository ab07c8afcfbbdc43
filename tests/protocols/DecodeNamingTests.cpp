// No wrong name: five codes of every shipped protocol, decoded, must not be
// named first as a protocol whose signal is a different one. Left out are
// the pairs the protocol file decides (the first fit's protocol is declared
// preferred over the code's, Emerson over ScAtl-6, which differ only in
// carrier; or the code's protocol is preferred under a condition that does
// not hold, Pioneer over NEC2 but for Pioneer's device numbers) and one
// known pair. A fit that says it explains a part (an ending unread, a frame
// of a two-part code) names no signal, and is no wrong name.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "ircode/protocols/Protocols.h"
#include "tests/support/DecodeNaming.h"

using namespace ircode;

namespace {

// Whether a fact of preferred names over; only conditional ones when asked.
bool Prefers(const CProtocolSet& set, const std::string& preferred, const std::string& over, bool conditional = false)
{
    for (const std::string& fact : set.Facts(preferred)) {
        if (fact.rfind("@prefer-over ", 0) != 0) continue;
        if (conditional && fact.find("; when ") == std::string::npos) continue;
        std::string names = fact.substr(13);
        names = names.substr(0, names.find(';'));
        std::istringstream list(names);
        std::string name;
        while (std::getline(list, name, ',')) {
            name.erase(0, name.find_first_not_of(' '));
            name.erase(name.find_last_not_of(' ') + 1);
            if (name == over) return true;
        }
    }
    return false;
}

TEST(DecodeNaming, NoCodeIsNamedFirstAsAnotherSignal)
{
    const CProtocolSet& set = CProtocolSet::Shipped();
    const CNamingCounts counts = MeasureNaming(set, set, 5);
    ASSERT_GT(counts.nCodes, 1000);
    std::string wrong;
    for (const CNamingCase& one : counts.cases) {
        if (one.eNaming != ENaming::Wrong) continue;
        const auto fits = set.Decode([&] {
            CIrSignal signal;
            std::string error;
            set.Encode(one.strProtocol, one.parameters, signal, error);
            return signal;
        }());
        const CProtocolMatch& fit = fits.front();
        if (Prefers(set, fit.strProtocol, one.strProtocol) || Prefers(set, one.strProtocol, fit.strProtocol, true))
            continue;
        // Known: RECS80-0090 is RECS80 unmodulated with a longer final gap;
        // a carrier of 0 also means "not measured", and the decoder does not
        // weigh a frame's final gap, so nothing here tells the two apart.
        if (one.strProtocol == "RECS80-0090" && fit.strProtocol == "RECS80") continue;
        wrong += "\n  " + one.strProtocol + " named " + one.strFirst;
    }
    EXPECT_EQ(wrong, "");
}

TEST(DecodeNaming, SignalsAreTheSameOnlyWithinTheirTolerance)
{
    CIrSignal a;
    a.nCarrierHz = 38000;
    a.introUs = {9000, -4500, 560, -560};
    struct Row {
        const char* name;
        int carrier;
        std::vector<int> intro;
        bool same;
    };
    const Row rows[] = {
        {"itself", 38000, {9000, -4500, 560, -560}, true},
        {"within 3 %", 38500, {9200, -4400, 570, -550}, true},
        {"carrier 4 % off", 40000, {9000, -4500, 560, -560}, false},
        {"unmodulated", 0, {9000, -4500, 560, -560}, false},
        {"a duration 5 % off", 38000, {9000, -4500, 560, -590}, false},
        {"a frame longer", 38000, {9000, -4500, 560, -560, 560, -560}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CIrSignal b;
        b.nCarrierHz = row.carrier;
        b.introUs = row.intro;
        EXPECT_EQ(SameSignal(a, b), row.same);
    }
}

} // namespace
