// Where a decode's parameters lie in the signal its protocol renders: each
// field's place in durations, its bits, and which places are computed from
// another (NEC's inverted copies), for pulse-distance and pulse-width codes
// and for the IRP inferred from a signal no protocol names.
#include <gtest/gtest.h>

#include "ircode/protocols/Protocols.h"
#include "web/SignalFields.h"

using namespace ircode;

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

// A biphase bit's flip merges or splits half-bits, so its places are read
// in time: each bit's own cells, none overlapping another parameter's.
TEST(SignalFields, BiphaseFieldsAreTheirBitsCells)
{
    struct CTimePlace {
        const char* name;
        long long fromUs, toUs;
        int bits;
        bool derived;
    };
    struct Row {
        const char* name;
        const char* protocol;
        std::vector<CTimePlace> places;
    };
    // The rendering starts with the start bit's mark: RC5's cells are 1778
    // us, RC6's 888 (its toggle twice that) after a leader and mode bits.
    const Row rows[] = {
        {"RC5",
         "RC5",
         {{"F", 889, 2667, 1, true},
          {"T", 2667, 4445, 1, false},
          {"D", 4445, 13335, 5, false},
          {"F", 13335, 24003, 6, false}}},
        {"RC6", "RC6", {{"T", 7104, 8880, 1, false}, {"D", 8880, 15984, 8, false}, {"F", 15984, 23088, 8, false}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CSignalLayout layout;
        std::string error;
        ASSERT_TRUE(LayOutSignal(CProtocolSet::Shipped(), row.protocol, {{"D", 5}, {"F", 10}, {"T", 0}}, layout, error))
            << error;
        ASSERT_EQ(layout.fields.size(), row.places.size());
        for (size_t i = 0; i < row.places.size(); ++i) {
            const CSignalField& field = layout.fields[i];
            const CTimePlace& place = row.places[i];
            SCOPED_TRACE(place.name);
            EXPECT_EQ(field.strName, place.name);
            EXPECT_EQ(field.nFromUs, place.fromUs);
            EXPECT_EQ(field.nToUs, place.toUs);
            EXPECT_EQ(int(field.bits.size()), place.bits);
            EXPECT_EQ(field.bDerived, place.derived);
        }
    }
}

// 48 bits after a 3 ms / 3 ms leader, the last byte the sum of the others,
// as the inference writes it: every byte its own field, the sum one too.
TEST(SignalFields, AnInferredFrameIsLaidOutByteByByte)
{
    const char* irp =
        "{38.095k,499}<1,-1|1,-3>(6,-6,B0:8,B1:8,B2:8,B3:8,B4:8,B5:8,1,-40.01m)"
        "[B0:0..255=35,B1:0..255=203,B2:0..255=38,B3:0..255=1,B4:0..255=80,B5:0..255=(B0+B1+B2+B3+B4)&255]";
    CSignalLayout layout;
    std::string error;
    ASSERT_TRUE(LayOutInferred(CProtocolSet::Shipped(), irp, layout, error)) << error;
    const long long values[] = {35, 203, 38, 1, 80, 101};
    ASSERT_EQ(layout.fields.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        const CSignalField& field = layout.fields[size_t(i)];
        SCOPED_TRACE(field.strName);
        EXPECT_EQ(field.strName, "B" + std::to_string(i));
        EXPECT_EQ(field.nValue, values[i]);
        EXPECT_EQ(field.nFrom, 2 + 16 * i);
        EXPECT_EQ(field.nTo, 18 + 16 * i);
        // LSB first: the bits in the order they are sent.
        EXPECT_EQ(field.bits, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
        EXPECT_FALSE(field.bDerived);
        EXPECT_EQ(field.bCheck, i == 5);
    }
    // The rendering is the frame: leader, 48 bits, the end mark and its gap.
    ASSERT_EQ(layout.rendered.introUs.size(), 100u);
    EXPECT_EQ(layout.rendered.introUs[0], layout.rendered.introUs[1]);
    EXPECT_NEAR(layout.rendered.introUs[0], 2994, 2);
    // The private set leaves the one it was copied from as it was.
    EXPECT_EQ(CProtocolSet::Shipped().Irp(kInferredProtocolName), "");
}

TEST(SignalFields, RefusesWhatTheProtocolRefuses)
{
    CSignalLayout layout;
    std::string error;
    EXPECT_FALSE(LayOutSignal(CProtocolSet::Shipped(), "NEC1", {{"D", 4}, {"F", 256}}, layout, error));
    EXPECT_NE(error.find("out of range"), std::string::npos) << error;
    EXPECT_FALSE(LayOutSignal(CProtocolSet::Shipped(), "NoSuchProtocol", {}, layout, error));
    // An inferred IRP is one definition: a second line is refused, not added.
    EXPECT_FALSE(LayOutInferred(CProtocolSet::Shipped(),
                                "{38k,500}<1,-1|1,-3>(8,-4,B:8,1,-40m)[B:0..255=1]\nX = (1,-1)", layout, error));
    EXPECT_FALSE(LayOutInferred(CProtocolSet::Shipped(), "{38k,500}<1,-1|1,-3>(8,-4,B:8,1,-40m", layout, error));
    EXPECT_NE(error.find("column"), std::string::npos) << error;
    // A parameter with no value cannot be laid out.
    EXPECT_FALSE(
        LayOutInferred(CProtocolSet::Shipped(), "{38k,500}<1,-1|1,-3>(8,-4,B:8,1,-40m)[B:0..255]", layout, error));
}

} // namespace
