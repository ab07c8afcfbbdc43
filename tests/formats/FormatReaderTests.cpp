// Each reader on the forms other tools write, worked examples from their
// public documentation, the limits they refuse beyond, and the line and field
// a refusal names.
#include <gtest/gtest.h>

#include <cctype>

#include "ircode/TextScan.h"
#include "ircode/formats/Format.h"
#include "ircode/formats/KeySignal.h"
#include "ircode/formats/Pronto.h"
#include "ircode/protocols/Protocols.h"
#include "tests/formats/FormatFixtures.h"

using namespace ircode;

namespace {

CRemote Read(const char* format, const std::string& text)
{
    CRemote remote;
    std::string error;
    EXPECT_TRUE(ReadFormat(*FindFormat(format), text, remote, error)) << error << "\n" << text;
    return remote;
}

std::string Write(const char* format, const CRemote& remote, CFormatNotes* notes = nullptr)
{
    std::string text, error;
    CFormatNotes local;
    EXPECT_TRUE(FindFormat(format)->pfnWrite(remote, {}, text, notes ? *notes : local, error)) << error;
    return text;
}

TEST(Broadlink, ReadsTheDocumentedExampleInBothEncodings)
{
    // A public example of one code in hex and in base64: 0x70 counted bytes,
    // a long first mark (00 01 56), the device's 00 0D 05 trailer and padding.
    const std::string hex =
        "2600700000015692171117111612171116121612161117111735173517361636161117351735173517111636161216"
        "121611171116121612163616111735173517351735173517351700053D0001554916000C4E0001554916000C4E"
        "0001564817000C4D0001564917000C4C0001564917000D050000000000000000";
    const std::string base64 =
        "JgBwAAABVpIXERcRFhIXERYSFhIWERcRFzUXNRc2FjYWERc1FzUXNRcRFjYWEhYSFhEXERYSFhIWNhYRFzUXNRc1"
        "FzUXNRc1FwAFPQABVUkWAAxOAAFVSRYADE4AAVZIFwAMTQABVkkXAAxMAAFWSRcADQUAAAAAAAAAAA==";
    const CRemote fromHex = Read("broadlink-hex", hex);
    const CRemote fromBase64 = Read("broadlink", "b64:" + base64);
    ASSERT_EQ(fromHex.keys.size(), 1u);
    ASSERT_EQ(fromBase64.keys.size(), 1u);
    const std::vector<int>& us = fromHex.keys[0].Signal().introUs;
    EXPECT_EQ(us, fromBase64.keys[0].Signal().introUs);
    // 0x156 = 342 ticks of 8192/269 us, 0x92 = 146; the trailer 0x0D05 = 3333.
    ASSERT_GE(us.size(), 2u);
    EXPECT_EQ(us[0], 10415);
    EXPECT_EQ(us[1], 4446);
    EXPECT_EQ(us.back(), 101502);
    EXPECT_EQ(us.size() % 2, 0u);
    // Written back, the code is the same bytes up to the padding.
    std::string lower = hex;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const std::string written = Write("broadlink-hex", fromHex);
    EXPECT_EQ(written.substr(8), lower.substr(8, written.size() - 9) + "\n");
}

TEST(Broadlink, AppendedTrailerAndLongValues)
{
    // 8892 us (0x124 ticks, escaped), 4446 us (0x92), counted length 5,
    // then the 0D 05 that some tools append after the counted data.
    const CRemote remote = Read("broadlink-hex", "26000500000124921e0d05");
    ASSERT_EQ(remote.keys.size(), 1u);
    EXPECT_EQ(remote.keys[0].Signal().introUs, (std::vector<int>{8892, 4446, 914}));
}

TEST(Tasmota, ReadsTheCompactFormOfItsDocumentation)
{
    const CRemote remote = Read("tasmota", "IRsend 0,+8570-4240+550-1580C-510+565-1565F-505Fh\n");
    ASSERT_EQ(remote.keys.size(), 1u);
    EXPECT_EQ(remote.keys[0].Signal().nCarrierHz, 38000); // 0 is 38 kHz
    EXPECT_EQ(remote.keys[0].Signal().introUs,
              (std::vector<int>{8570, 4240, 550, 1580, 550, 510, 565, 1565, 565, 505, 565, 505}));
    EXPECT_EQ(Read("tasmota", "IRsend 36,415,277,166\n").keys[0].Signal().nCarrierHz, 36000);
}

TEST(Lirc, AParametricRemoteBecomesItsFrames)
{
    const CRemote remote = Read("lirc", "begin remote\n"
                                        "  name  nec-tv\n  bits 16\n  flags SPACE_ENC|CONST_LENGTH\n"
                                        "  header 9000 4500\n  one 560 1690\n  zero 560 560\n  ptrail 560\n"
                                        "  repeat 9000 2250\n  pre_data_bits 16\n  pre_data 0x00FF\n"
                                        "  gap 108000\n  frequency 38000\n"
                                        "  begin codes\n    KEY_POWER 0xA25D  # a comment\n  end codes\n"
                                        "end remote\n");
    EXPECT_EQ(remote.strName, "nec-tv");
    ASSERT_EQ(remote.keys.size(), 1u);
    const CIrSignal& signal = remote.keys[0].Signal();
    ASSERT_EQ(signal.introUs.size(), 68u); // header, 32 bits, the trailing mark, the gap
    EXPECT_EQ(signal.introUs[0], 9000);
    EXPECT_EQ(signal.introUs[3], 560);   // 0x00FF starts with a zero
    EXPECT_EQ(signal.introUs[35], 1690); // ...and its ninth bit is a one
    EXPECT_EQ(TotalUs(signal.introUs), 108000);
    EXPECT_EQ(signal.repeatUs, (std::vector<int>{9000, 2250, 560, 108000 - 11810}));
}

// A receiver tells 36, 38 and 40 kHz apart, and a lircd.conf remote has one
// frequency: keys of each carrier go to a remote of their own, named for it,
// and the file reads back as the one remote with every key's carrier. A
// learned carrier a percent off stays with its remote.
TEST(Lirc, KeysOfEachCarrierGetARemoteOfTheirOwn)
{
    struct Key {
        const char* name;
        const char* protocol;
        int carrierHz; // 0: the protocol's
    };
    const Key keys[] = {
        {"KEY_POWER", "RC5", 0},   {"KEY_EJECT", "Sony12", 0},  {"KEY_MUTE", "NEC1", 0},
        {"KEY_VOL", "RC5", 36300}, {"KEY_PLAY", "NEC1", 38095},
    };
    CRemote remote;
    remote.strName = "tv";
    for (const Key& key : keys) {
        CRemoteKey each;
        each.named.strName = key.name;
        std::string error;
        ASSERT_TRUE(CProtocolSet::Shipped().Encode(key.protocol, {{"D", 1}, {"F", 2}}, each.named.signal, error))
            << error;
        if (key.carrierHz) each.named.signal.nCarrierHz = key.carrierHz;
        remote.keys.push_back(each);
    }
    for (const bool raw : {false, true}) {
        SCOPED_TRACE(raw ? "raw" : "parametric where it fits");
        CWriteOptions options;
        options.bRawOnly = raw;
        std::string text, error;
        CFormatNotes notes;
        ASSERT_TRUE(FindFormat("lirc")->pfnWrite(remote, options, text, notes, error)) << error;
        std::vector<std::string> names, frequencies;
        for (size_t at = 0; (at = text.find("\n  name ", at)) != std::string::npos; ++at)
            names.emplace_back(TrimBlanks(text.substr(at + 8, text.find('\n', at + 1) - at - 8)));
        for (size_t at = 0; (at = text.find("\n  frequency ", at)) != std::string::npos; ++at)
            frequencies.emplace_back(TrimBlanks(text.substr(at + 13, text.find('\n', at + 1) - at - 13)));
        EXPECT_EQ(names, (std::vector<std::string>{"tv_36kHz", "tv_40kHz", "tv_38kHz"})) << text;
        EXPECT_EQ(frequencies, (std::vector<std::string>{"36000", "40000", "38400"})) << text;
        for (const std::string& line : notes.lines)
            EXPECT_EQ(line.find("not kept: the remote has one frequency"), std::string::npos) << line;
        const CRemote back = Read("lirc", text);
        EXPECT_EQ(back.strName, "tv");
        EXPECT_EQ(back.KeyNames(),
                  (std::vector<std::string>{"KEY_POWER", "KEY_VOL", "KEY_EJECT", "KEY_MUTE", "KEY_PLAY"}));
        for (const Key& key : keys) {
            SCOPED_TRACE(key.name);
            const int index = back.IndexOf(key.name);
            ASSERT_GE(index, 0);
            const int written = back.keys[size_t(index)].Signal().nCarrierHz;
            EXPECT_EQ(written, std::string(key.protocol) == "RC5"      ? 36000
                               : std::string(key.protocol) == "Sony12" ? 40000
                                                                       : 38400);
        }
    }
}

// RC6 as LIRC's own files often hold it: the start, mode and toggle bits in
// pre_data, so rc6_mask names a bit outside the key's code.
TEST(Lirc, AnRc6RemoteWithItsTrailerInPreDataBecomesTheFrame)
{
    const CRemote remote = Read("lirc", "begin remote\n  name tv\n  bits 8\n  flags RC6|CONST_LENGTH\n"
                                        "  header 2664 888\n  one 444 444\n  zero 444 444\n"
                                        "  pre_data_bits 13\n  pre_data 0xEFF\n  rc6_mask 0x10000\n"
                                        "  toggle_bit_mask 0x10000\n  gap 107000\n  frequency 36000\n"
                                        "  begin codes\n    KEY_POWER 0xF3\n  end codes\nend remote\n");
    ASSERT_EQ(remote.keys.size(), 1u);
    CIrSignal frame;
    std::string error;
    ASSERT_TRUE(CProtocolSet::Shipped().Encode("RC6", {{"D", 0}, {"F", 12}, {"T", 1}}, frame, error)) << error;
    EXPECT_EQ(remote.keys[0].Signal().introUs, frame.repeatUs);
}

TEST(Sendir, TheOffsetIsTheRepeatSplitAndTheLimitsHold)
{
    const CRemote remote = Read("sendir", "sendir,1:1,1,40000,1,3,40,20,8,8,16,40\n");
    ASSERT_EQ(remote.keys.size(), 1u);
    EXPECT_EQ(remote.keys[0].Signal().introUs, (std::vector<int>{1000, 500}));
    EXPECT_EQ(remote.keys[0].Signal().repeatUs, (std::vector<int>{200, 200, 400, 1000}));
    EXPECT_EQ(Write("sendir", remote), "sendir,1:1,1,40000,1,3,40,20,8,8,16,40\n");
    struct Row {
        const char* name;
        CIrSignal signal;
        const char* errorPart;
    };
    const Row rows[] = {
        {"a carrier below 15 kHz", {14000, 0, {1000, 1000}, {}}, "15 to 500 kHz"},
        {"a duration beyond 50000 periods", {40000, 0, {1000, 1300000}, {}}, "4 to 50000"},
        {"fewer than 4 periods", {40000, 0, {50, 1000}, {}}, "4 to 50000"},
        {"260 pairs", {40000, 0, std::vector<int>(520, 500), {}}, "fewer than 260"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CRemote one;
        one.keys.resize(1);
        one.keys[0].named = {"k", row.signal};
        std::string text, error;
        CFormatNotes notes;
        EXPECT_FALSE(FindFormat("sendir")->pfnWrite(one, {}, text, notes, error));
        EXPECT_NE(error.find(row.errorPart), std::string::npos) << error;
    }
}

TEST(Flipper, AFileBeingRewrittenKeepsItsCommentsFieldsAndWideValues)
{
    const std::string file = "Filetype: IR signals file\nVersion: 1\n# Made by hand\n#\nname: Power\ntype: parsed\n"
                             "protocol: NEC\naddress: 07 00 FF 00\ncommand: 02 00 00 00\nnote: x\n# \n"
                             "name: Vol_up\r\ntype: raw\r\nfrequency: 38000\r\nduty_cycle: 0.33\r\n"
                             "data: 9000 4500 560\r\n# end\n";
    const CRemote remote = Read("flipper", file);
    ASSERT_EQ(remote.keys.size(), 2u);
    EXPECT_EQ(remote.keys[0].parsed, (CParsedEntry{"NEC", "07 00 FF 00", "02 00 00 00"}));
    EXPECT_EQ(remote.keys[0].comments, (std::vector<std::string>{"# Made by hand", "#"}));
    EXPECT_EQ(remote.keys[1].Signal().introUs, (std::vector<int>{9000, 4500, 560}));
    EXPECT_EQ(Write("flipper", remote), file);
}

TEST(Readers, ARefusalNamesTheLineAndTheField)
{
    const std::string head = "Filetype: IR signals file\nVersion: 1\n";
    struct Row {
        const char* format;
        std::string text;
        const char* errorPart;
    };
    const Row rows[] = {
        {"flipper", "Filetype: IR signals file\nVersion: 2\n", "line 2: field 'Version' must be 1"},
        {"flipper", head + "name: a\ntype: raw\nfrequency: 38000\nduty_cycle: 0.33\ndata: 9000 -4500\n",
         "line 7: field 'data': value 2"},
        {"flipper", head + "name: a\ntype: raw\nfrequency: 38k\n", "line 5: field 'frequency'"},
        {"flipper", head + "name: a\ntype: raw\nfrequency: 38000\n", "line 3: entry 'a': a raw entry needs"},
        {"flipper", head + "type: raw\n", "line 3: field 'type' comes before the first 'name'"},
        {"flipper", head + "name: a\ntype: raw\nfrequency: 38000\nduty_cycle: 0.33\ndata: 1 1\ndata: 1\n",
         "line 8: field 'data' is there twice"},
        {"lirc", "begin remote\n  name x\n  begin raw_codes\n    name a\n      900 abc\n",
         "line 5: raw code 'a': 'abc'"},
        {"lirc", "begin remote\n  name x\n  bits 99\n", "line 3: field 'bits'"},
        {"lirc", "begin remote\nend remote\nbegin remote\n", "the remote has no keys"},
        {"lirc",
         "begin remote\n name a\n begin raw_codes\n  name K\n  900\n end raw_codes\nend remote\n"
         "begin remote\n name b\n begin raw_codes\n  name K\n  900\n end raw_codes\nend remote\n",
         "key 'K' is in two remotes"},
        {"lirc", "begin remote\n begin raw_codes\n  name K\n  900\n end raw_codes\nend remote\nbegin remote\n",
         "no 'end remote'"},
        {"lirc", "begin remote\n  name x\n", "no 'end remote'"},
        {"broadlink-hex", "# a\n2600050000\n", "line 2: bytes 3-4 count 5 bytes, but 1 follow"},
        {"broadlink-hex", "27000100\n", "line 1: byte 1 must be 26"},
        {"broadlink", "JgB*", "line 1: character 4"},
        {"mode2", "pulse 900\nspace 400\nflash 3\n", "line 3: expected 'pulse N'"},
        {"mode2", "# a\npulse 900\nspace x\n", "line 3: 'x' is not a duration"},
        {"tasmota", "IRsend 38000,+900Z\n", "compact letter 'Z'"},
        {"esphome", "code: [900, 400]\n", "value 2: marks are positive"},
        {"irremote", "uint16_t rawData[2] = {900, 450};\nIrSender.sendRaw(rawData, 2);\n", "carrier in kHz"},
        {"sendir", "sendir,1:1,1,38000,1,2,10,10\n", "field 6 (OFFSET) must be odd"},
        {"pronto", "# a\n0000 006D 0000 0001 0155 0E4X\n", "line 2: word 6"},
        {"durations", "+900 +450\n", "value 2: marks (+) and spaces (-) must alternate"},
        {"durations", "# a\n900 0 900\n", "line 2: value 2 '0' is not a duration"},
        {"durations", "carrier=38k\n900\n", "bad setting 'carrier=38k'"},
        {"durations", "# a\ncarrier=38000\n", "no durations"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        CRemote remote;
        std::string error;
        EXPECT_FALSE(ReadFormat(*FindFormat(row.format), row.text, remote, error));
        EXPECT_NE(error.find(row.errorPart), std::string::npos) << error;
    }
}

TEST(Readers, SizesBeyondTheLimitsAreRefusedNotCut)
{
    std::string durations;
    for (size_t i = 0; i <= kMaxDurations; ++i) durations += " 500";
    struct Row {
        const char* format;
        std::string text;
    };
    const Row rows[] = {
        {"flipper", "Filetype: IR signals file\nVersion: 1\nname: a\ntype: raw\nfrequency: 38000\nduty_cycle: "
                    "0.33\ndata:" +
                        durations + "\n"},
        {"mode2",
         [&] {
             std::string text;
             for (size_t i = 0; i <= kMaxDurations; ++i) text += i % 2 ? "space 500\n" : "pulse 500\n";
             return text;
         }()},
        {"json", "{\"intro_us\": [" + std::string(durations.size() > 1 ? "500" : "") +
                     [&] {
                         std::string list;
                         for (size_t i = 0; i < kMaxDurations; ++i) list += ", 500";
                         return list;
                     }() +
                     "]}"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format);
        CRemote remote;
        std::string error;
        EXPECT_FALSE(ReadFormat(*FindFormat(row.format), row.text, remote, error));
        EXPECT_NE(error.find(std::to_string(kMaxDurations)), std::string::npos) << error;
    }
}

} // namespace

namespace {

TEST(Pronto, TheDocumentedProtocolFormsAreBuiltWithTheProtocolsTiming)
{
    struct Row {
        const char* words;
        const char* decode;
    };
    const Row rows[] = {
        {"5000 0073 0000 0001 0014 001E", "RC5 D=20 F=30"},
        {"5001 0000 0000 0002 0010 000C 0001 0000", "RC5x D=16 F=1 S=12"},
        {"6000 0073 0000 0001 0000 000C", "RC6 D=0 F=12"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.words);
        const CRemote remote = Read("pronto", row.words);
        ASSERT_EQ(remote.keys.size(), 1u);
        EXPECT_EQ(remote.keys[0].Signal().nCarrierHz, 36000);
        const std::optional<CProtocolMatch> match = DecodeKey(remote.keys[0], CProtocolSet::Shipped());
        ASSERT_TRUE(match);
        EXPECT_EQ(DescribeMatch(*match).rfind(row.decode, 0), 0u) << DescribeMatch(*match);
        // decode reads a code a line as the row reads the file (show).
        CIrSignal signal;
        std::string error;
        ASSERT_TRUE(ReadProntoSignal(row.words, signal, error)) << error;
        EXPECT_EQ(signal.nCarrierHz, remote.keys[0].Signal().nCarrierHz);
        EXPECT_EQ(signal.introUs, remote.keys[0].Signal().introUs);
        EXPECT_EQ(signal.repeatUs, remote.keys[0].Signal().repeatUs);
    }
    for (const char* refused :
         {"5000 0073 0000 0001 0014", "5000 0073 0000 0001 0020 0001", "900A 006D 0000 0001 0000 0000"}) {
        SCOPED_TRACE(refused);
        CRemote remote;
        std::string error;
        EXPECT_FALSE(ReadFormat(*FindFormat("pronto"), refused, remote, error));
        EXPECT_NE(error.find("line 1"), std::string::npos) << error;
        CIrSignal signal;
        EXPECT_FALSE(ReadProntoSignal(refused, signal, error));
    }
}

} // namespace

namespace {

TEST(Flipper, AValueWiderThanTheProtocolIsKeptAndRefusedOnlyWhereASignalIsBuilt)
{
    const std::string file = "Filetype: IR signals file\nVersion: 1\n#\nname: Power\ntype: parsed\nprotocol: NEC\n"
                             "address: 07 00 00 00\ncommand: 02 00 00 00\n#\nname: Wide\ntype: parsed\nprotocol: NEC\n"
                             "address: 07 01 00 00\ncommand: 02 00 00 00\n";
    const CRemote remote = Read("flipper", file);
    EXPECT_EQ(Write("flipper", remote), file);
    CIrSignal signal;
    std::string error;
    EXPECT_TRUE(SignalOfKey(remote.keys[0], CProtocolSet::Shipped(), signal, error)) << error;
    EXPECT_EQ(signal.nCarrierHz, 38400); // the protocol's own timing
    std::string text;
    CFormatNotes notes;
    EXPECT_FALSE(FindFormat("pronto")->pfnWrite(remote, {}, text, notes, error));
    EXPECT_EQ(error.rfind("Wide: ", 0), 0u) << error;
}

} // namespace
