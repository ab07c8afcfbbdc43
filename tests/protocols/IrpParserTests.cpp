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
