// The protocol file's '@' facts: read and refused with their place, other
// names and names as published, preferences deciding between fits, a
// repeat part required, and the .ir rows as data of the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "ircode/formats/MatchText.h"
#include "ircode/protocols/Protocols.h"

using namespace ircode;

namespace {

// The protocols of these tests have a timing no shipped protocol has (a
// 12 ms leader, 1000 us units), so that only they fit.
CProtocolSet With(const std::string& text)
{
    CProtocolSet set;
    std::string error;
    EXPECT_TRUE(set.AddText(text, "facts.irp", error)) << error;
    return set;
}

std::string First(const CProtocolSet& set, const std::string& protocol, const std::map<std::string, long long>& values)
{
    CIrSignal signal;
    std::string error;
    if (!set.Encode(protocol, values, signal, error)) return error;
    const auto fits = set.Decode(signal);
    return fits.empty() ? "none" : MatchText(fits.front());
}

TEST(ProtocolFacts, AreRefusedWithTheirLineAndColumn)
{
    struct Row {
        const char* facts;
        const char* where;
    };
    static const Row rows[] = {
        {"    @colour blue\n", ":2:5: Mine: unknown fact '@colour'"},
        {"    @alias Pace\n    @decode-only now\n", ":3:5: Mine: @decode-only: takes no value"},
        {"    @prefer-over NEC1; when Q==1\n", ":2:5: Mine: @prefer-over: 'Q==1': 'Q' is not a name of the protocol"},
        {"    @relative-tolerance wide\n", "@relative-tolerance: expected a number"},
        {"    @ir NEC; address=D\n", "@ir: expected NAME; [when EXPR;] address=EXPR; command=EXPR"},
        {"    @ir-encode X; address:0..9; command:0..9; G=address\n", "'G' is not a parameter of the protocol"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.facts);
        CProtocolSet set;
        std::string error;
        EXPECT_FALSE(set.AddText(
            std::string("Mine = {38k,1000}<1,-1|1,-2>(12,-4,D:8,F:8,1,-40m)*[D:0..255,F:0..255]\n") + row.facts,
            "facts.irp", error));
        EXPECT_NE(error.find(row.where), std::string::npos) << error;
    }
}

TEST(ProtocolFacts, NamesAsPublishedAndOtherNamesFindTheProtocol)
{
    const CProtocolSet& set = CProtocolSet::Shipped();
    for (const char* name : {"B&O", "RCA(Old)", "NEC-Shirriff", "Denon{1}", "Sharp_Old{1}", "GI RG", "Humax 4Phase",
                             "Nova Pace", "InterVideo RC-201", "G.I.Cable"})
        EXPECT_FALSE(set.Irp(name).empty()) << name;
    struct Row {
        const char* asked;
        const char* found; // "" when refused
    };
    static const Row rows[] = {
        {"Samsung32", "NECx1-f16"}, // the database's other name
        {"Pace", "PaceMSS"},        // likewise
        {"DirecTV", "DirecTV_P3"},  // our old name is the database's too
        {"Sharp Old{1}", "Sharp_Old{1}"},
        {"nec1", "NEC1"}, // another case where one protocol answers
        {"nova pace", "Nova Pace"},
        {"rc5", "RC5"}, // not RC5x: that is another name, not another case
        {"NoSuch", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.asked);
        std::string found, error;
        EXPECT_EQ(set.FindProtocol(row.asked, found, error), *row.found != '\0') << error;
        EXPECT_EQ(found, row.found);
    }
    // Two protocols that differ only in case are told apart, not guessed.
    const CProtocolSet both = With("Twin = {38k,1000}<1,-1|1,-2>(12,-4,D:8,1,-40m)*[D:0..255]\n"
                                   "TWIN = {38k,1000}<1,-1|1,-2>(12,-4,D:8,1,-50m)*[D:0..255]\n");
    std::string found, error;
    EXPECT_FALSE(both.FindProtocol("twin", found, error));
    EXPECT_EQ(error, "twin is ambiguous: Twin, TWIN");
}

TEST(ProtocolFacts, APreferenceDecidesBetweenFitsThatExplainAsMuch)
{
    // Two protocols of the same frame: the file's order decides without
    // facts; a plain preference turns that round; a condition on the
    // preferred fit's values decides per code, either way.
    const std::string checked = "Checked = {38k,1000}<1,-1|1,-2>(12,-4,D:8,F:8,~F:8,1,-40m)*[D:0..255,F:0..255]\n";
    const std::string plain = "Plain = {38k,1000}<1,-1|1,-2>(12,-4,D:8,F:8,~F:8,1,-40m)*[D:0..255,F:0..255]\n";
    struct Row {
        const char* facts; // of Plain
        long long d;
        const char* first;
    };
    static const Row rows[] = {
        {"", 5, "Checked"},
        {"    @prefer-over Checked\n", 5, "Plain"},
        {"    @prefer-over Checked; when D<8\n", 5, "Plain"},
        {"    @prefer-over Checked; when D<8\n", 9, "Checked"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.facts) + "D=" + std::to_string(row.d));
        const std::string first = First(With(checked + plain + row.facts), "Plain", {{"D", row.d}, {"F", 0x0F}});
        EXPECT_EQ(first.substr(0, first.find(' ')), row.first) << first;
    }
}

TEST(ProtocolFacts, ARepeatlessSignalIsNoProtocolThatNeedsItsRepeat)
{
    const CProtocolSet set = With("Held = {38k,1000}<1,-1|1,-2>(12,-4,D:8,1,-40m)*[D:0..255]\n"
                                  "    @reject-repeatless\n"
                                  "Once = {38k,1000}<1,-1|1,-2>(12,-4,D:8,1,-40m)[D:0..255]\n");
    CIrSignal signal;
    std::string error;
    ASSERT_TRUE(set.Encode("Held", {{"D", 3}}, signal, error)) << error;
    CIrSignal lone;
    lone.nCarrierHz = signal.nCarrierHz;
    lone.introUs = signal.repeatUs; // one frame, no repeat
    ASSERT_FALSE(set.Decode(lone).empty());
    EXPECT_EQ(set.Decode(lone).front().strProtocol, "Once");
    CIrSignal held = lone;
    for (int k = 0; k < 2; ++k) held.introUs.insert(held.introUs.end(), lone.introUs.begin(), lone.introUs.end());
    EXPECT_EQ(set.Decode(held).front().strProtocol, "Held");
}

TEST(ProtocolFacts, IrRowsOfAUserFileNameAndEncodeItsCodes)
{
    const CProtocolSet set = With("Mine = {38k,1000}<1,-1|1,-2>(12,-4,D:8,F:8,1,-40m)*[D:0..255,F:0..255]\n"
                                  "    @ir MINE; when D<16; address=D; command=F|D<<8\n"
                                  "    @ir MINEX; address=D; command=F\n"
                                  "    @ir-encode MINE; address:0..15; command:0..0xFFF; D=address; F=command&255\n");
    struct Row {
        long long d, f;
        const char* text;
    };
    static const Row rows[] = {
        {3, 0x21, "Mine D=3 F=33 (.ir MINE address 0x03 command 0x321)"},
        {0x40, 0x21, "Mine D=64 F=33 (.ir MINEX address 0x40 command 0x21)"},
    };
    for (const Row& row : rows) EXPECT_EQ(First(set, "Mine", {{"D", row.d}, {"F", row.f}}), row.text);
    CIrSignal signal;
    std::string error;
    ASSERT_TRUE(set.EncodeFlipper("MINE", 3, 0x321, signal, error)) << error;
    EXPECT_EQ(MatchText(set.Decode(signal).front()), "Mine D=3 F=33 (.ir MINE address 0x03 command 0x321)");
    EXPECT_FALSE(set.EncodeFlipper("MINE", 16, 1, signal, error));
    EXPECT_EQ(error, "MINE: address 0x10 is out of range 0..0xF");
}

TEST(ProtocolFacts, APartOfASignalIsSaidToBeAPart)
{
    // A frame and then a repeat code of its own: Ditto explains all of it
    // and comes first; without Ditto, Frame reads the frame and says so.
    const std::string frame = "Frame = {38k,1000}<1,-1|1,-2>(12,-4,D:8,F:8,1,-40m)*[D:0..255,F:0..255]\n";
    const std::string ditto =
        "Ditto = {38k,1000}<1,-1|1,-2>(12,-4,D:8,F:8,1,-40m,(12,-2,1,-40m)*)[D:0..255,F:0..255]\n";
    CIrSignal signal;
    std::string error;
    ASSERT_TRUE(With(ditto).Encode("Ditto", {{"D", 3}, {"F", 4}}, signal, error)) << error;
    const auto whole = With(frame + ditto).Decode(signal);
    ASSERT_FALSE(whole.empty());
    EXPECT_EQ(MatchText(whole.front()), "Ditto D=3 F=4");
    EXPECT_NE(DecodedJson(whole).find("\"partial\": false"), std::string::npos) << DecodedJson(whole);
    const auto part = With(frame).Decode(signal);
    ASSERT_FALSE(part.empty());
    EXPECT_EQ(MatchText(part.front()), "Frame D=3 F=4 (frame only)");
    EXPECT_NE(DecodedJson(part).find("\"partial\": true"), std::string::npos) << DecodedJson(part);
}

} // namespace
