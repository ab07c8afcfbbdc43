// Small remotes and codes the format tests share, and the comparison of two
// remotes key by key.
#pragma once

#include <gtest/gtest.h>

#include "ircode/Remote.h"
#include "ircode/SignalCode.h"
#include "ircode/formats/Json.h"

inline ircode::CLearnedCode SmallLearnedCode()
{
    ircode::CLearnedCode code;
    code.nCarrierCode = 105;
    code.nIntroPairs = 1;
    code.nRepeatPairs = 2;
    code.timingTable = {22, 64, 342};
    code.indexSequence = {2, 1, 0, 1, 0, 0};
    return code;
}

inline std::string LearnJsonText()
{
    return ircode::FormatLearnJson(100, "Success", SmallLearnedCode(),
                                   "0000 006D 0001 0002 0156 0040 0016 0040 0016 0016");
}

// A learned key, a key from another device's file (odd count, duty known,
// a carrier the learner cannot send), and a parsed entry with comments.
inline ircode::CRemote MixedRemote()
{
    ircode::CRemote remote;
    remote.strName = "living room \"tv\"";
    ircode::CRemoteKey learned;
    learned.named.strName = "power";
    learned.learned = SmallLearnedCode();
    learned.named.signal = ircode::SignalFromLearned(*learned.learned);
    learned.nLearnStatus = 100;
    learned.strLearnMessage = "Success";
    learned.nFrameByte = 7;
    learned.strLearnedAt = "2026-12-24T00:00:00Z";
    learned.strDecode = "NEC1 D=4 F=8";
    ircode::CRemoteKey raw;
    raw.named.strName = "vol+";
    raw.named.signal.nCarrierHz = 455000;
    raw.named.signal.dDutyCycle = 0.33;
    raw.named.signal.introUs = {9000, 4500, 560, 560, 560};
    ircode::CRemoteKey parsed;
    parsed.named.strName = "mute";
    parsed.parsed = ircode::CParsedEntry{"NEC", "07 00 00 00", "0B 00 00 00"};
    parsed.comments = {"# from a file"};
    parsed.extraFields = {{"note", "kept"}};
    remote.keys = {learned, raw, parsed};
    return remote;
}

inline void ExpectSameRemote(const ircode::CRemote& got, const ircode::CRemote& want)
{
    EXPECT_EQ(got.strName, want.strName);
    ASSERT_EQ(got.KeyNames(), want.KeyNames());
    for (size_t i = 0; i < want.keys.size(); ++i) {
        SCOPED_TRACE(want.keys[i].Name());
        const ircode::CRemoteKey& a = got.keys[i];
        const ircode::CRemoteKey& b = want.keys[i];
        EXPECT_EQ(a.named, b.named);
        EXPECT_EQ(a.learned.has_value(), b.learned.has_value());
        if (a.learned && b.learned) {
            EXPECT_EQ(a.learned->timingTable, b.learned->timingTable);
            EXPECT_EQ(a.learned->indexSequence, b.learned->indexSequence);
            EXPECT_EQ(a.learned->nCarrierCode, b.learned->nCarrierCode);
        }
        EXPECT_EQ(a.parsed, b.parsed);
        EXPECT_EQ(a.nFrameByte, b.nFrameByte);
        EXPECT_EQ(a.strLearnedAt, b.strLearnedAt);
        EXPECT_EQ(a.strDecode, b.strDecode);
        EXPECT_EQ(a.extraFields, b.extraFields);
        EXPECT_EQ(a.comments, b.comments);
    }
}
