// Codes at the edge of the tolerances a Flipper Zero's decoders apply
// (their documented 200 us on a leader, 120 us on a bit's mark and space)
// decode here too, to the same .ir name, address and command: a file moved
// between the two keeps its keys.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ircode/protocols/Protocols.h"

using namespace ircode;

namespace {

TEST(FlipperEdge, CodesAtTheFlipperTolerancesKeepTheirName)
{
    struct CRow {
        const char* name;
        const char* protocol;
        std::map<std::string, long long> values;
        const char* ir; // the .ir protocol
        std::uint32_t nAddress, nCommand;
    };
    const CRow rows[] = {
        {"SIRC", "Sony12", {{"D", 1}, {"F", 21}}, "SIRC", 0x01, 0x15},
        {"SIRC20", "Sony20", {{"D", 9}, {"S", 0x41}, {"F", 0x33}}, "SIRC20", 9 | 0x41 << 5, 0x33},
        {"NECext", "NEC1-ext", {{"D", 0x1234}, {"F", 0x56}}, "NECext", 0x1234, 0xA956},
        {"Samsung32", "NECx1-f16", {{"D", 7}, {"S", 7}, {"F", 2}, {"E", 0xFD}}, "Samsung32", 0x07, 0x02},
    };
    const CProtocolSet& set = CProtocolSet::Shipped();
    for (const CRow& row : rows) {
        for (const int sign : {1, -1}) {
            SCOPED_TRACE(std::string(row.name) + (sign > 0 ? ", marks long" : ", marks short"));
            CIrSignal signal;
            std::string error;
            ASSERT_TRUE(set.Encode(row.protocol, row.values, signal, error)) << error;
            CIrSignal edge;
            edge.nCarrierHz = signal.nCarrierHz;
            edge.introUs = signal.introUs.empty() ? signal.repeatUs : signal.introUs;
            // Every mark longer and every space shorter (or the other way) by
            // just under the Flipper's tolerance; the final gap as sent.
            for (size_t i = 0; i + 1 < edge.introUs.size(); ++i) {
                const int tolerance = i < 2 && edge.introUs[i] > 2000 ? 199 : 119;
                edge.introUs[i] += (i % 2 == 0 ? sign : -sign) * tolerance;
            }
            const std::vector<CProtocolMatch> fits = set.Decode(edge);
            ASSERT_FALSE(fits.empty());
            EXPECT_EQ(fits.front().strFlipperProtocol, row.ir) << fits.front().strProtocol;
            EXPECT_EQ(fits.front().nFlipperAddress, row.nAddress);
            EXPECT_EQ(fits.front().nFlipperCommand, row.nCommand);
        }
    }
}

} // namespace
