// Decoding the IRP forms beyond plain frames: endings after the repeated
// frames, variations per part, bitspecs whose symbols are bitfields, runs
// of bitfields cut into multi-bit symbols, widths that are parameters, and
// checks over variables assigned later; each on published protocols, by
// both matchers.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "fuzz/harness/ProtocolDecodeHarness.h"
#include "ircode/protocols/IrpDecode.h"
#include "ircode/protocols/Protocols.h"

using namespace ircode;

namespace {

// A shipped protocol's plan, also for one the file keeps from decodes (Zenith).
const ProtocolDecode::CPlan* FindPlan(const std::string& name)
{
    static std::map<std::string, std::unique_ptr<ProtocolDecode::CPlan>> s_plans;
    auto& plan = s_plans[name];
    if (!plan) {
        const std::string irp = CProtocolSet::Shipped().Irp(name);
        auto made = std::make_unique<ProtocolDecode::CPlan>();
        std::string error;
        int column = 0;
        if (irp.empty() || !ParseIrp(irp, made->protocol, error, column)) return nullptr;
        made->strName = name;
        made->compiled = CompileIrp(made->protocol);
        plan = std::move(made);
    }
    return plan.get();
}

struct CBoth {
    bool bFits = false;
    CIrpDecoded decoded;
};

// Both matchers on one signal; they must agree, and the plain answer is returned.
CBoth DecodeBoth(const ProtocolDecode::CPlan& plan, const CIrSignal& signal)
{
    CIrpInput input;
    PrepareIrpInput(signal, input);
    CIrpDecoder decoder;
    decoder.Begin(input);
    EXPECT_EQ(CompareIrpMatchers(plan.protocol, plan.compiled, input, decoder), "");
    CBoth both;
    both.bFits = DecodeIrpPlain(plan.protocol, plan.compiled, input, both.decoded);
    return both;
}

long long ValueOf(const ProtocolDecode::CPlan& plan, const CIrpDecoded& decoded, const char* name)
{
    return decoded.env.values[size_t(plan.protocol.FindName(name))];
}

struct CFormRow {
    const char* name; // what the row shows
    const char* protocol;
    std::map<std::string, long long> values;
    bool bEnding; // the encoded signal ends with an ending the decode reads
};

TEST(IrpDecodeForms, PublishedProtocolsDecodeTheirOwnSignals)
{
    const CFormRow rows[] = {
        {"an ending of constants after a start frame of constants", "NRC17", {{"D", 0x5A}, {"F", 0xC3}}, true},
        {"an ending of constants with a ranged start", "Blaupunkt", {{"D", 5}, {"F", 42}}, true},
        {"an ending that sends a value no frame does", "F12x", {{"D", 3}, {"S", 1}, {"F", 0x21}, {"E", 0x9C}}, true},
        {"an ending with checks against the frames",
         "Epson",
         {{"D", 0x81}, {"S", 0x12}, {"OBC", 9}, {"T1", 2}, {"T2", 1}, {"F1", 3}, {"F2", 0}},
         true},
        {"a leading flash per part", "DirecTV_P0", {{"D", 9}, {"F", 0xA7}}, false},
        {"no intro, assignments per part", "Zaptor-36", {{"D", 0x47}, {"S", 0x21}, {"F", 0x5E}, {"E", 3}}, true},
        {"a value per part", "OrtekMCE", {{"D", 17}, {"F", 40}}, true},
        {"an end frame", "Nokia32_endframe", {{"D", 0x12}, {"S", 0x34}, {"F", 0x56}, {"X", 0x21}}, true},
        {"an intro leader of its own", "RCA(Old)", {{"D", 11}, {"F", 0x5C}}, false},
        {"nested symbols, the width a parameter", "Zenith", {{"D", 6}, {"S", 1}, {"F", 0x2B}}, false},
        {"nested symbols, the width fixed", "Zenith8", {{"S", 0}, {"F", 0xB4}}, false},
        {"four-bit symbols of a two-symbol bitspec",
         "Sejin-1-38",
         {{"D", 0x3C}, {"F", 0x81}, {"S", 0x7E}, {"E", 5}},
         false},
        {"a run across fields of odd widths", "Grundig16", {{"T", 1}, {"F", 0x6D}, {"D", 0x35}}, false},
        {"a field of a name moved up, (F*256):16", "XMP-1", {{"D", 0x42}, {"S", 0x17}, {"F", 0x9C}}, false},
        {"a check over a variable the frame sets after it", "Amino", {{"D", 6}, {"F", 171}}, false},
        {"the same, over three copies", "Solidtek16", {{"D", 12}, {"F", 98}}, false},
        {"a run of four-gap symbols", "Nokia32", {{"D", 0x9A}, {"S", 0x0F}, {"T", 1}, {"X", 0x55}, {"F", 0xE2}}, false},
    };
    const CProtocolSet& set = CProtocolSet::Shipped();
    for (const CFormRow& row : rows) {
        SCOPED_TRACE(std::string(row.name) + ": " + row.protocol);
        const ProtocolDecode::CPlan* plan = FindPlan(row.protocol);
        ASSERT_NE(plan, nullptr);
        CIrSignal signal;
        std::string error;
        ASSERT_TRUE(set.Encode(row.protocol, row.values, signal, error)) << error;
        const CBoth both = DecodeBoth(*plan, signal);
        ASSERT_TRUE(both.bFits);
        for (const auto& [name, value] : row.values) {
            if (!plan->protocol.Parameter(name)) continue;
            EXPECT_EQ(ValueOf(*plan, both.decoded, name.c_str()), value) << name;
        }
        EXPECT_EQ(both.decoded.bEndingDecoded, row.bEnding);
        if (set.IsDecodeOnly(row.protocol) || row.protocol == std::string("Zenith")) continue;
        // The decode names the protocol among its fits, with every value the signal sends.
        bool named = false;
        for (const CProtocolMatch& match : set.Decode(signal)) {
            if (match.strProtocol != row.protocol) continue;
            named = true;
            for (const auto& [name, value] : row.values) {
                if (match.parameters.count(name)) {
                    EXPECT_EQ(match.parameters.at(name), value) << name;
                }
            }
            EXPECT_TRUE(!row.bEnding || !match.bPartial);
        }
        EXPECT_TRUE(named);
    }
}

// A capture may stop before the ending; one whose ending disagrees with the
// frames reads as frames alone.
TEST(IrpDecodeForms, AnEndingIsReadWhenItIsThereAndAgrees)
{
    const ProtocolDecode::CPlan* plan = FindPlan("F12x");
    ASSERT_NE(plan, nullptr);
    CIrSignal signal;
    std::string error;
    ASSERT_TRUE(CProtocolSet::Shipped().Encode("F12x", {{"D", 5}, {"S", 0}, {"F", 0x4E}, {"E", 0x11}}, signal, error))
        << error;
    ASSERT_EQ(signal.endingUs.size(), 24u); // D:3,S:1,E:8, each bit a flash and a gap
    struct CRow {
        const char* name;
        size_t nSpoilt; // the ending's duration made the other symbol's; npos: none
        bool bDropEnding;
        bool bEnding;
        long long nE; // E as decoded; -1: not read, the settled 0
    };
    const CRow rows[] = {
        {"whole", std::string::npos, false, true, 0x11},
        {"stopped before it", std::string::npos, true, false, 0},
        {"its D not the frames' D", 0, false, false, 0},
    };
    for (const CRow& row : rows) {
        SCOPED_TRACE(row.name);
        CIrSignal s = signal;
        if (row.bDropEnding) s.endingUs.clear();
        if (row.nSpoilt != std::string::npos) std::swap(s.endingUs[row.nSpoilt], s.endingUs[row.nSpoilt + 1]);
        const CBoth both = DecodeBoth(*plan, s);
        ASSERT_TRUE(both.bFits);
        EXPECT_EQ(both.decoded.bEndingDecoded, row.bEnding);
        EXPECT_EQ(ValueOf(*plan, both.decoded, "F"), 0x4E);
        EXPECT_EQ(ValueOf(*plan, both.decoded, "E"), row.nE);
    }
}

// A variation's empty alternative sends nothing of its stream in that part:
// Zaptor's intro is empty, and a frame with the ending's T is no repeat
// frame, so a lone ending frame is no code (an ending follows frames).
TEST(IrpDecodeForms, AnEmptyAlternativeSendsNothing)
{
    const ProtocolDecode::CPlan* plan = FindPlan("Zaptor-36");
    ASSERT_NE(plan, nullptr);
    CIrSignal signal;
    std::string error;
    ASSERT_TRUE(CProtocolSet::Shipped().Encode("Zaptor-36", {{"D", 1}, {"S", 2}, {"F", 3}, {"E", 4}}, signal, error))
        << error;
    EXPECT_TRUE(signal.introUs.empty());
    CIrSignal endingOnly;
    endingOnly.nCarrierHz = signal.nCarrierHz;
    endingOnly.introUs = signal.endingUs;
    EXPECT_FALSE(DecodeBoth(*plan, endingOnly).bFits);
    const CBoth held = DecodeBoth(*plan, signal);
    ASSERT_TRUE(held.bFits);
    EXPECT_TRUE(held.decoded.bEndingDecoded);
    EXPECT_EQ(ValueOf(*plan, held.decoded, "T"), 1); // as the ending left it
}

} // namespace
