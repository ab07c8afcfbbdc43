// Where a decode's parameters lie in the signal its protocol renders: each
// field's place in durations, its bits, and which places are computed from
// another (NEC's inverted copies), for pulse-distance and pulse-width codes.
#include <gtest/gtest.h>

#include "ircode/protocols/Protocols.h"
#include "web/SignalFields.h"

namespace {

struct CPlace {
    const char* name;
    int from, to, bits;
    bool derived;
    bool operator==(const CPlace& other) const
    {
        return std::string(name) == other.name && from == other.from && to == other.to && bits == other.bits &&
               derived == other.derived;
    }
};

std::ostream& operator<<(std::ostream& out, const CPlace& place)
{
    return out << place.name << " [" << place.from << ", " << place.to << ") " << place.bits << " bits"
               << (place.derived ? " derived" : "");
}

TEST(SignalFields, EachParameterIsFoundWhereItsBitsAreSent)
{
    struct Row {
        const char* name;
        const char* protocol;
        std::map<std::string, long long> parameters;
        std::vector<CPlace> places;
    };
    const Row rows[] = {
        // Leader at 0-1; D, then S (~D unless given), F, ~F; one bit a mark and a space.
        {"NEC1, S from D",
         "NEC1",
         {{"D", 4}, {"F", 8}},
         {{"D", 2, 18, 8, false}, {"D", 18, 34, 8, true}, {"F", 34, 50, 8, false}, {"F", 50, 66, 8, true}}},
        {"NEC1 with its own S",
         "NEC1",
         {{"D", 4}, {"S", 5}, {"F", 8}},
         {{"D", 2, 18, 8, false}, {"S", 18, 34, 8, false}, {"F", 34, 50, 8, false}, {"F", 50, 66, 8, true}}},
        // The gap that keeps the frame at 45 ms moves with every bit and is no field.
        {"Sony12", "Sony12", {{"D", 1}, {"F", 18}}, {{"F", 2, 16, 7, false}, {"D", 16, 26, 5, false}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CSignalLayout layout;
        std::string error;
        ASSERT_TRUE(LayOutSignal(CProtocolSet::Shipped(), row.protocol, row.parameters, layout, error)) << error;
        std::vector<CPlace> places;
        for (const CSignalField& field : layout.fields)
            places.push_back({field.strName.c_str(), field.nFrom, field.nTo, int(field.bits.size()), field.bDerived});
        // The names point into the layout, which lives to the end of the row.
        EXPECT_EQ(places, row.places);
    }
}

TEST(SignalFields, RefusesWhatTheProtocolRefuses)
{
    CSignalLayout layout;
    std::string error;
    EXPECT_FALSE(LayOutSignal(CProtocolSet::Shipped(), "NEC1", {{"D", 4}, {"F", 256}}, layout, error));
    EXPECT_NE(error.find("out of range"), std::string::npos) << error;
    EXPECT_FALSE(LayOutSignal(CProtocolSet::Shipped(), "NoSuchProtocol", {}, layout, error));
}

} // namespace
