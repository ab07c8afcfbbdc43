// The IRP parser and the protocol file: what is accepted, what is refused
// and where, the renderer's arithmetic, and a user's file treated like the
// shipped one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "ircode/protocols/Irp.h"
#include "ircode/protocols/IrpRender.h"
#include "ircode/protocols/Protocols.h"

using namespace ircode;

namespace {

TEST(IrpParser, RefusesWithTheColumnOfTheFault)
{
    struct Row {
        const char* irp;
        const char* message;
        int column;
    };
    static const Row rows[] = {
        {"{38k,564}<1,-1|1,-3>(16,-8,D:8,1,^108m)[F:0..255]", "'D' is neither a parameter nor a definition", 27},
        {"{38k,564}<1,-1|1,-3>(16,-8,D:8,1,^108m)[D:0..255", "expected ']'", 48},
        {"{38k,564}<1,-1|1,-3|1>(D:8)[D:0..255]", "2, 4, 8 or 16 alternatives", 9},
        {"{38k,564}<1,-1|1,-3>(D:8)[D:9..2]", "the range of 'D' is empty", 26},
        {"{38k,564,lsbx}<1,-1|1,-3>(D:8)[D:0..255]", "unknown general setting 'lsbx'", 9},
        {"{38k,564}<1,-1|1,-3>(D:8,~3)[D:0..255]", "expected a bitfield after '~'", 25},
        {"{38k,564}<1,-1|1,-3>(D:8)[D:0..255] x", "unexpected text after the protocol", 36},
        {"{38k,564}<1,-1|1,-3>(D:8){X=1,X=2}[D:0..255]", "'X' is defined twice", 30},
        {"{38k,564}<1,-1|1,-3>(D:8,(D::2))[D:0..255]", "an infinite bitfield cannot be sent", 26},
        {"{38k,564}(D:8)[D:0..255]", "expected the bitspec", 9},
        {"{38k,100}<1,-1|1,-2>([1][2][3][4],-9)", "a variation has at most three alternatives", 30},
        // Parsed, then refused because it cannot be sent.
        {"{38k,100}<1,-1|1,-2|2,-1|2,-2>(D:3,-9)[D:0..7]",
         "at their minimum: bitfields of 3 bits in a row do not fill whole symbols of 2 bits", 31},
        {"{38k,100}<0:1|1:1>(D:2)[D:0..3]", "a bitfield has no bitspec", 10},
        {"{38k,100}<1,-1|1,-2>(D:W,-9)[D:0..3,W:0..64]", "at their maximum: a bitfield cannot be evaluated", 21},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.irp);
        CIrpProtocol protocol;
        std::string error;
        int column = -1;
        EXPECT_FALSE(ParseIrp(row.irp, protocol, error, column));
        EXPECT_NE(error.find(row.message), std::string::npos) << error;
        EXPECT_EQ(column, row.column);
    }
}

TEST(IrpParser, RendersUnitsExtentsExpressionsAndMergedDurations)
{
    struct Row {
        const char* name;
        const char* irp;
        std::vector<int> intro;
        std::vector<int> repeat;
    };
    const Row rows[] = {
        {"units, microseconds, milliseconds, periods", "{40k,100}<1,-1|1,-2>(2,-3u,1m,-20p)", {200, 3, 1000, 500}, {}},
        {"extent from the start of its stream", "{38k,100}<1,-1|1,-2>(5,-1,^1m)", {500, 500}, {}},
        {"lsb bitfield with shift and complement",
         "{38k,100}<1,-1|1,-2>(~D:3:1,1,-9)[D:0..15]",
         {100, 200, 100, 100, 100, 200, 100, 900},
         {}},
        {"msb, and flashes merge", "{38k,100,msb}<1,-1|-1,1>(D:2,1,-5)[D:0..3]", {100, 200, 200, 500}, {}},
        {"definition and arithmetic", "{38k,100}<1,-1|1,-2>(X:2,-7){X=(D*3+1)%4}[D:0..3]", {100, 100, 100, 800}, {}},
        {"repeat after the intro, leading gap moved", "{38k,100}<1,-1|-1,1>(1,-2,(-3,1,-9)*)", {100, 500}, {100, 1200}},
        {"minimum copies", "{38k,100}<1,-1|1,-2>(1,-9)2+", {100, 900, 100, 900}, {100, 900}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CIrpProtocol protocol;
        std::string error;
        int column = 0;
        ASSERT_TRUE(ParseIrp(row.irp, protocol, error, column)) << error << " at " << column;
        CIrpEnv env;
        if (const CIrpParameter* d = protocol.Parameter("D")) env.Set(d->nName, 5 & d->nMax);
        CIrpRendered rendered;
        ASSERT_TRUE(RenderIrp(protocol, env, rendered, error)) << error;
        EXPECT_EQ(rendered.intro, row.intro);
        EXPECT_EQ(rendered.repeat, row.repeat);
    }
}

std::vector<int> Cat(std::initializer_list<std::vector<int>> parts)
{
    std::vector<int> all;
    for (const std::vector<int>& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::vector<int> Times(const std::vector<int>& part, int n)
{
    std::vector<int> all;
    for (int k = 0; k < n; ++k) all.insert(all.end(), part.begin(), part.end());
    return all;
}

struct CRenderRow {
    const char* name;
    const char* irp;
    std::vector<std::pair<const char*, long long>> values;
    std::vector<int> intro, repeat, ending;
};

void ExpectRendered(const CRenderRow& row)
{
    SCOPED_TRACE(row.name);
    CIrpProtocol protocol;
    std::string error;
    int column = 0;
    ASSERT_TRUE(ParseIrp(row.irp, protocol, error, column)) << error << " at " << column;
    CIrpEnv env;
    for (const auto& [name, value] : row.values) {
        ASSERT_NE(protocol.Parameter(name), nullptr) << name;
        env.Set(protocol.FindName(name), value);
    }
    CIrpRendered rendered;
    ASSERT_TRUE(RenderIrp(protocol, env, rendered, error)) << error;
    EXPECT_EQ(rendered.intro, row.intro);
    EXPECT_EQ(rendered.repeat, row.repeat);
    EXPECT_EQ(rendered.ending, row.ending);
}

TEST(IrpParser, ReadsEachFormOfTheNotation)
{
    const std::vector<int> d1 = {100, 200, 100, 1000}; // D=1 in two lsb bits, then -9
    const CRenderRow rows[] = {
        {"unit before carrier", "{100,38k}<1,-1|1,-2>(D:2,-9)[D:0..3]", {{"D", 1}}, d1, {}, {}},
        {"carrier alone: units of 1 us", "{38k}<100,-100|100,-200>(D:2,-900)[D:0..3]", {{"D", 1}}, d1, {}, {}},
        {"unmodulated, msb",
         "{0k,msb}<100,-100|100,-200>(D:2,-900)[D:0..3]",
         {{"D", 1}},
         {100, 100, 100, 1100},
         {},
         {}},
        {"unit without a carrier", "{300,msb}<1,-1|1,-2>(D:2,-3)[D:0..3]", {{"D", 1}}, {300, 300, 300, 1500}, {}, {}},
        {"lsb stated", "{100,lsb}<1,-1|1,-2>(D:2,-9)[D:0..3]", {{"D", 1}}, d1, {}, {}},
        {"comments and spaces",
         "{ 38k , 100 } /* a remote */ < 1 , -1 | 1 , -2 > ( D : 2 , - 9 ) [ D : 0 .. 3 ]",
         {{"D", 1}},
         d1,
         {},
         {}},
        {"0x and 0b", "{38k,100}<1,-1|1,-2>(0x2:2,0b1:1,-9)", {}, {100, 100, 100, 200, 100, 1100}, {}, {}},
        {"names of capitals and digits",
         "{38k,100}<1,-1|1,-2>(T1:1,OBC:1,PairID:1,-9)[T1:0..1,OBC:0..1,PairID:0..1]",
         {{"T1", 1}, {"OBC", 0}, {"PairID", 1}},
         {100, 200, 100, 100, 100, 1100},
         {},
         {}},
        {"UINT32_MAX",
         "{38k,100}<1,-1|1,-2>((D^UINT32_MAX):2,-9)[D:0..UINT32_MAX]",
         {{"D", 1}},
         {100, 100, 100, 1100},
         {},
         {}},
        {"a parameter without a range",
         "{38k,100}<1,-1|1,-2>(data:length,-9)",
         {{"data", 5}, {"length", 3}},
         {100, 200, 100, 100, 100, 1100},
         {},
         {}},
        {"64-bit values",
         "{38k,100}<1,-1|1,-2>(C:2:54,-9)[C:0..72057594037927935]",
         {{"C", 72057594037927935}},
         {100, 200, 100, 1100},
         {},
         {}},
        // '|' and '>' end a symbol's assignment; the value lasts into the next symbol.
        {"assignments inside a bitspec",
         "{38k,100}<1,-A,A=2|1,-A,A=1>(D:3,-9){A=1}[D:0..7]",
         {{"D", 6}},
         {100, 100, 100, 200, 100, 1000},
         {},
         {}},
        // 1 | 01 | 0 is the run 1,0,1,0: two symbols of value 2.
        {"bitfields run into 2-bit symbols, msb",
         "{38k,100,msb}<1,-1|1,-2|1,-3|1,-4>(A:1,B:2,C:1,-9)[A:0..1,B:0..3,C:0..1]",
         {{"A", 1}, {"B", 1}, {"C", 0}},
         {100, 300, 100, 1200},
         {},
         {}},
        // Sent 1,1,0,0, the first bit of each pair its low bit: 3, then 0.
        {"bitfields run into 2-bit symbols, lsb",
         "{38k,100}<1,-1|1,-2|1,-3|1,-4>(A:1,B:2,C:1,-9)[A:0..1,B:0..3,C:0..1]",
         {{"A", 1}, {"B", 1}, {"C", 0}},
         {100, 400, 100, 1000},
         {},
         {}},
        {"symbols that are bitfields go through the enclosing bitspec",
         "{38k,100}<1,-1|1,-2>(<0:2|3:2>(D:2),-9)[D:0..3]",
         {{"D", 2}},
         {100, 100, 100, 100, 100, 200, 100, 1100},
         {},
         {}},
        {"an extent from the end of the last one",
         "{38k,100}<1,-1|1,-2>(1,^1m,2,^1m)",
         {},
         {100, 900, 200, 800},
         {},
         {}},
    };
    for (const CRenderRow& row : rows) ExpectRendered(row);
    CIrpProtocol protocol;
    std::string error;
    int column = 0;
    ASSERT_TRUE(ParseIrp(rows[8].irp, protocol, error, column)) << error;
    EXPECT_EQ(protocol.Parameter("D")->nMax, 4294967295LL);
    ASSERT_TRUE(ParseIrp(rows[1].irp, protocol, error, column)) << error;
    EXPECT_EQ(protocol.dFrequencyHz, 38000);
    EXPECT_EQ(protocol.dUnitUs, 1);
}

TEST(IrpParser, SplitsIntroRepeatAndEndingAsIrpDoes)
{
    const std::vector<int> frame = {100, 900};
    const CRenderRow rows[] = {
        {"(X)*: no intro", "{38k,100}<1,-1|1,-2>(1,-9)*", {}, {}, frame, {}},
        {"(X)+", "{38k,100}<1,-1|1,-2>(1,-9)+", {}, frame, frame, {}},
        {"(X)3+", "{38k,100}<1,-1|1,-2>(1,-9)3+", {}, Times(frame, 3), frame, {}},
        {"(A,(B)*)", "{38k,100}<1,-1|1,-2>(1,-2,(3,-4)*)", {}, {100, 200}, {300, 400}, {}},
        {"(A,(B)+,C): the ending",
         "{38k,100}<1,-1|1,-2>(1,-2,(3,-4)+,5,-6)",
         {},
         {100, 200, 300, 400},
         {300, 400},
         {500, 600}},
        {"((B)*,C)", "{38k,100}<1,-1|1,-2>((3,-4)*,5,-6)", {}, {}, {300, 400}, {500, 600}},
        // An empty or missing alternative leaves the part out.
        {"variation [][b][c]", "{38k,100}<1,-1|1,-2>([][2][3],1,-9)*", {}, {}, {300, 900}, {400, 900}},
        {"variation [a][b]", "{38k,100}<1,-1|1,-2>([2][3],1,-9)+", {}, {300, 900}, {400, 900}, {}},
        {"assignments in a variation",
         "{38k,100}<1,-1|1,-2>([T=0][T=1][T=0],T:1,-9)+",
         {},
         {100, 1000},
         {100, 1100},
         {100, 1000}},
    };
    for (const CRenderRow& row : rows) ExpectRendered(row);
}

// Published definitions that exercise one rule each, with what they send.
TEST(IrpParser, RendersPublishedProtocolsThatUseEachRule)
{
    const std::vector<int> zenithZero = {520, 5200, 520, 520, 520, 4160}; // a 0 of F: 1:2, the bits 0 then 1
    const CRenderRow rows[] = {
        // The second frame of the repeat ends 67 ms after the first, not 67 ms
        // after the repeat began (D and F hold five ones: 45616 us).
        {"Denon",
         "{38k,264}<1,-3|1,-7>(D:5,F:8,0:2,1,^67m,(D:5,~F:8,3:2,1,^67m,D:5,F:8,0:2,1,^67m)*)[D:0..31,F:0..255]",
         {{"D", 1}, {"F", 15}},
         Cat({{264, 1848}, Times({264, 792}, 4), Times({264, 1848}, 4), Times({264, 792}, 6), {264, 45616}}),
         Cat({{264, 1848},
              Times({264, 792}, 8),
              Times({264, 1848}, 6),
              {264, 43504},
              {264, 1848},
              Times({264, 792}, 4),
              Times({264, 1848}, 4),
              Times({264, 792}, 6),
              {264, 45616}}),
         {}},
        {"DirecTV_P0: a leader of 10 units first, 5 in the repeats",
         "{40k,600,msb}<1,-1|1,-2|2,-1|2,-2>([10][5],-2,D:4,F:8,C:4,1,-15)+"
         "{C=7*(F:2:6)+5*(F:2:4)+3*(F:2:2)+(F:2)}[D:0..15,F:0..255]",
         {{"D", 0}, {"F", 0}},
         Cat({{6000, 1200}, Times({600, 600}, 8), {600, 9000}}),
         Cat({{3000, 1200}, Times({600, 600}, 8), {600, 9000}}),
         {}},
        {"NRC17: the ending",
         "{500,38k,25%}<-1,1|1,-1>(1,-5,1:1,254:8,255:8,-28,(1,-5,1:1,F:8,D:8,-220)*,1,-5,1:1,254:8,255:8,-200)"
         "[D:0..255,F:0..255]",
         {{"D", 0}, {"F", 0}},
         Cat({{500, 2500, 500, 1000, 1000, 500}, Times({500, 500}, 13), {500, 14500}}),
         Cat({{500, 2500, 500, 1000}, Times({500, 500}, 15), {500, 110000}}),
         Cat({{500, 2500, 500, 1000, 1000, 500}, Times({500, 500}, 13), {500, 100500}})},
        {"Zenith5: a bitspec whose symbols are bitfields",
         "{40k,520,msb}<1,-10|1,-1,1,-8>(S:1,<1:2|2:2>(F:D),-90m)*{D=5}[S:0..1,F:0..255]",
         {{"S", 0}, {"F", 1}},
         {},
         Cat({{520, 5200}, Times(zenithZero, 4), {520, 520, 520, 4160, 520, 95200}}),
         {}},
        // T:1,F:8,D:7 is one run of 16 bits: T's 1 and F's top bit are the first symbol.
        {"Grundig16: a 2-bit bitspec over odd widths",
         "{35.7k,578,msb}<-4,2|-3,1,-1,1|-2,1,-2,1|-1,1,-3,1>(806u,-2960u,1346u,T:1,F:8,D:7,-100)*"
         "[D:0..127,F:0..255,T@:0..1=0]",
         {{"T", 1}, {"F", 0}, {"D", 0}},
         {},
         Cat({{806, 2960, 1346, 1156, 578, 1156, 578}, Times({2312, 1156}, 7), {57800}}),
         {}},
    };
    for (const CRenderRow& row : rows) ExpectRendered(row);
}

std::string WriteFile(const std::string& name, const std::string& text)
{
    const std::string path = ::testing::TempDir() + name;
    std::ofstream(path) << text;
    return path;
}

TEST(ProtocolFile, RefusesADefinitionWithItsFileLineAndColumn)
{
    struct Row {
        const char* text;
        const char* where;
    };
    static const Row rows[] = {
        {"# mine\n\nMine = {38k,500}<1,-1|1,-3>(8,-4,D:8,Q:8,1,-50)+[D:0..255]\n", ":3:38: Mine: 'Q' is neither"},
        {"Mine = {38k,500}<1,-1|1,-3>\n   (8,-4,D:8,1,-50+[D:0..255]\n", ":2:19: Mine: expected ')'"},
        {"  Mine = {38k,500}\n", ":1:1: a continuation line before any definition"},
        {"Mine {38k,500}\n", ":1:6: expected '='"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const std::string path = WriteFile("bad.irp", row.text);
        CProtocolSet set;
        std::string error;
        EXPECT_FALSE(set.AddFile(path, error));
        EXPECT_EQ(error.rfind(path, 0), 0u) << error;
        EXPECT_NE(error.find(row.where), std::string::npos) << error;
        EXPECT_EQ(set.Names(), CProtocolSet::Shipped().Names()); // nothing of a refused file is kept
    }
    CProtocolSet set;
    std::string error;
    EXPECT_FALSE(set.AddFile(::testing::TempDir() + "missing.irp", error));
}

TEST(ProtocolFile, AUserDefinitionIsAProtocolLikeTheShippedOnes)
{
    const std::string path =
        WriteFile("mine.irp", "# a remote of my own\n"
                              "Mine = {36k,500}<1,-1|1,-3>(8,-4,D:8,\n"
                              "        F:8,~F:8,1,-50)+[D:0..255,F:0..255]\n"
                              "NEC1 = {38k,564}<1,-1|1,-3>(16,-8,D:8,F:8,1,-40)+[D:0..255,F:0..255]\n");
    CProtocolSet set;
    std::string error;
    ASSERT_TRUE(set.AddFile(path, error)) << error;
    EXPECT_EQ(set.Names().size(), CProtocolSet::Shipped().Names().size() + 1);
    EXPECT_EQ(set.Irp("Mine"), "{36k,500}<1,-1|1,-3>(8,-4,D:8, F:8,~F:8,1,-50)+[D:0..255,F:0..255]");
    // A known name is replaced, in place.
    EXPECT_EQ(set.Irp("NEC1"), "{38k,564}<1,-1|1,-3>(16,-8,D:8,F:8,1,-40)+[D:0..255,F:0..255]");
    const auto place = [](const std::vector<std::string>& names) {
        return std::find(names.begin(), names.end(), "NEC1") - names.begin();
    };
    EXPECT_EQ(place(set.Names()), place(CProtocolSet::Shipped().Names()));
    EXPECT_NE(CProtocolSet::Shipped().Irp("NEC1"), set.Irp("NEC1"));

    CIrSignal signal;
    ASSERT_TRUE(set.Encode("Mine", {{"D", 7}, {"F", 0x31}}, signal, error)) << error;
    const auto matches = set.Decode(signal);
    ASSERT_FALSE(matches.empty());
    EXPECT_EQ(matches.front().strProtocol, "Mine");
    EXPECT_EQ(matches.front().parameters, (std::map<std::string, long long>{{"D", 7}, {"F", 0x31}}));
    EXPECT_TRUE(CProtocolSet::Shipped().Decode(signal).empty());
}

// A thread keeps each protocol's last fit to reuse while a recording
// repeats a key: a user's protocol in a shipped one's place, decoding to
// the same values, still gets its own fit.
TEST(ProtocolFile, AProtocolReplacedInPlaceDecodesWithItsOwnNames)
{
    CIrSignal signal;
    std::string error;
    ASSERT_TRUE(CProtocolSet::Shipped().Encode("NEC1", {{"D", 4}, {"F", 8}}, signal, error)) << error;
    ASSERT_FALSE(CProtocolSet::Shipped().Decode(signal).empty());
    EXPECT_EQ(CProtocolSet::Shipped().Decode(signal).front().parameters,
              (std::map<std::string, long long>{{"D", 4}, {"F", 8}}));

    CProtocolSet set;
    ASSERT_TRUE(set.AddText("NEC1 = {38.4k,564}<1,-1|1,-3>(16,-8,A:8,B:8,F:8,~F:8,1,^108m,(16,-4,1,^108m)*)"
                            "[A:0..255,B:0..255=255-A,F:0..255]\n",
                            "mine.irp", error))
        << error;
    const auto matches = set.Decode(signal);
    ASSERT_FALSE(matches.empty());
    EXPECT_EQ(matches.front().strProtocol, "NEC1");
    EXPECT_EQ(matches.front().parameters, (std::map<std::string, long long>{{"A", 4}, {"F", 8}}));
    EXPECT_EQ(CProtocolSet::Shipped().Decode(signal).front().parameters,
              (std::map<std::string, long long>{{"D", 4}, {"F", 8}}));
}

TEST(ProtocolEncode, RefusesWhatTheProtocolCannotSend)
{
    struct Row {
        const char* protocol;
        std::map<std::string, long long> parameters;
        const char* message;
    };
    const Row rows[] = {
        {"NEC1", {{"D", 4}, {"F", 256}}, "NEC1: F=256 is out of range 0..255"},
        {"NEC1", {{"F", 8}}, "NEC1 needs D (D:0..255)"},
        {"NEC1", {{"D", 4}, {"F", 8}, {"X", 1}}, "NEC1 has no parameter X (it takes D:0..255 S:0..255 F:0..255)"},
        {"NoSuch", {}, "unknown protocol NoSuch"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        CIrSignal signal;
        std::string error;
        EXPECT_FALSE(CProtocolSet::Shipped().Encode(row.protocol, row.parameters, signal, error));
        EXPECT_EQ(error, row.message);
    }
}

TEST(ProtocolFlipper, AddressesAndCommandsAsTheIrFileWritesThem)
{
    struct Row {
        const char* flipper;
        std::uint32_t address, command;
        const char* protocol; // ours, first fit
        std::map<std::string, long long> parameters;
        const char* flipperBack; // the name a decoder gives back
    };
    const Row rows[] = {
        {"NEC", 0x04, 0x08, "NEC1", {{"D", 4}, {"F", 8}}, "NEC"},
        // Both complements hold: the .ir format itself calls it NEC.
        {"NECext", 0xFB04, 0xF708, "NEC1", {{"D", 4}, {"F", 8}}, "NEC"},
        // The command's high byte is the published NEC1-f16's E.
        {"NECext", 0x87EE, 0xD0E0, "NEC1-f16", {{"D", 0xEE}, {"S", 0x87}, {"F", 0xE0}, {"E", 0xD0}}, "NECext"},
        {"RC5X", 0x1B, 0x0C, "RC5", {{"D", 0x1B}, {"F", 0x4C}, {"T", 0}}, "RC5X"},
        {"SIRC20", 0x1C5A, 0x4B, "Sony20", {{"D", 0x1A}, {"S", 0xE2}, {"F", 0x4B}}, "SIRC20"},
        {"Kaseikyo", 0x022002B0, 0x14B, "Panasonic", {{"D", 0xB0}, {"S", 0xB0}, {"F", 0x94}}, "Kaseikyo"},
        // RCA's .ir bits are sent least significant first; ours most.
        {"RCA", 0x0F, 0xFC, "RCA", {{"D", 15}, {"F", 0x3F}}, "RCA"},
        // The .ir Samsung32 repeats its whole frame: NECx2 with S equal to D.
        {"Samsung32", 0x07, 0x02, "NECx2", {{"D", 7}, {"S", 7}, {"F", 2}}, "Samsung32"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.flipper) + " " + std::to_string(row.address));
        CIrSignal signal;
        std::string error;
        ASSERT_TRUE(CProtocolSet::Shipped().EncodeFlipper(row.flipper, row.address, row.command, signal, error))
            << error;
        const auto matches = CProtocolSet::Shipped().Decode(signal);
        ASSERT_FALSE(matches.empty());
        EXPECT_EQ(matches.front().strProtocol, row.protocol);
        EXPECT_EQ(matches.front().parameters, row.parameters);
        EXPECT_EQ(matches.front().strFlipperProtocol, row.flipperBack);
        const bool simpler = std::string(row.flipper) != row.flipperBack;
        EXPECT_EQ(matches.front().nFlipperAddress, simpler ? row.address & 0xFF : row.address);
        EXPECT_EQ(matches.front().nFlipperCommand, simpler ? row.command & 0xFF : row.command);
    }
    CIrSignal signal;
    std::string error;
    EXPECT_FALSE(CProtocolSet::Shipped().EncodeFlipper("SIRC", 0x20, 1, signal, error));
    EXPECT_EQ(error, "SIRC: address 0x20 is out of range 0..0x1F");
    EXPECT_FALSE(CProtocolSet::Shipped().EncodeFlipper("Nokia", 1, 1, signal, error));
}

} // namespace
