// Ranking candidates: a database made for the test with a remote, a copy of
// it, a relative sharing one code, remotes that share a common code, and a
// remote no protocol explains; learned sequences against the ranking.
#include <gtest/gtest.h>

#include "codedb/Identify.h"
#include "tests/codedb/CodeTrees.h"

using namespace ircode;

namespace {

// The check is an EXPECT because gtest's ASSERT macros need a function that returns void. After a
// failure the signal goes back as it is and the test runs on, marked as failed.
CIrSignal Encoded(const std::string& protocol, const std::map<std::string, long long>& parameters)
{
    CIrSignal signal;
    std::string error;
    EXPECT_TRUE(CProtocolSet::Shipped().Encode(protocol, parameters, signal, error)) << error;
    return signal;
}

// A remote no protocol explains: a 3-class pulse-width code.
std::vector<int> OddCode(int first, double scale = 1.0)
{
    // The result has 2 + 16 * 2 + 1 = 35 durations, so it starts and ends with a mark.
    std::vector<int> durations{3000, 1000};
    for (int bit = 0; bit < 16; ++bit) {
        // The low eight bits of first choose the marks, lowest bit first, and are gone through
        // twice. 0x5a gives 400, 1300, 400, 1300, 1300, 400, 1300, 400. The spaces depend on the
        // position alone, so two codes differ only in their marks.
        durations.push_back(((first >> (bit % 8)) & 1) ? 1300 : 400);
        durations.push_back(bit % 3 == 0 ? 2100 : 700);
    }
    durations.push_back(400);
    // The scale stretches marks and spaces alike, as a slower sender would: at 1.06 the leading
    // 3000 becomes 3180. Fractions are cut off.
    for (int& us : durations) us = static_cast<int>(us * scale);
    return durations;
}

class CIdentifyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto acme = IrFile({{"Power", "NEC", "04 00 00 00", "08 00 00 00"},
                                  {"Vol_up", "NEC", "04 00 00 00", "02 00 00 00"},
                                  {"Mute", "RC5", "05 00 00 00", "0C 00 00 00"}});
        WriteTreeFile(m_dir.File("tree/TVs/Acme/Acme.ir"), acme);
        // The same remote again, with comments of its own: one candidate.
        WriteTreeFile(m_dir.File("tree/_Converted_/TVs/Acme/Acme_copy.ir"), "# converted\n" + acme);
        // Power is the same code as Acme's, so this key alone cannot tell the two remotes apart.
        // Input is Bolt's own.
        WriteTreeFile(m_dir.File("tree/TVs/Bolt/Bolt.ir"), IrFile({{"Power", "NEC", "04 00 00 00", "08 00 00 00"},
                                                                   {"Input", "NEC", "04 00 00 00", "10 00 00 00"}}));
        // Address 0 power, in many remotes: says little.
        for (const auto& [brand, menu] : {std::pair{"Cato", "20 00 00 00"}, std::pair{"Dyne", "22 00 00 00"},
                                          std::pair{"Eon", "23 00 00 00"}, std::pair{"Fyr", "21 00 00 00"}})
            WriteTreeFile(
                m_dir.File(std::string("tree/TVs/") + brand + "/" + brand + ".ir"),
                IrFile({{"Power", "NEC", "00 00 00 00", "08 00 00 00"}, {"Menu", "NEC", "00 00 00 00", menu}}));
        // The two codes have the same shape and the same spaces, so matching Speed by timing has
        // to tell short marks from long ones.
        WriteTreeFile(m_dir.File("tree/Fans/Gale/Gale.ir"),
                      IrFile({}) + RawEntry("Speed", OddCode(0x5a)) + RawEntry("Swing", OddCode(0x3c)));
        std::string error;
        ASSERT_TRUE(m_db.Open(m_dir.File("codes.sqlite"), true, error)) << error;
        ASSERT_TRUE(Import(m_db, m_dir.File("tree")).bOk);
    }
    // Declared before the database so that it outlives it: members are destroyed in reverse order,
    // and the database's file lies in this folder.
    CTempDir m_dir;
    CCodeDatabase m_db;
};

TEST_F(CIdentifyTest, LearnedKeysRankTheRemoteThatHoldsThemFirst)
{
    const CIrSignal acmePower = Encoded("NEC1", {{"D", 4}, {"F", 8}});
    const CIrSignal acmeVolume = Encoded("NEC2", {{"D", 4}, {"F", 2}});         // another repeat form
    const CIrSignal acmeMute = Encoded("RC5", {{"D", 5}, {"F", 12}, {"T", 1}}); // the other toggle
    const CIrSignal commonPower = Encoded("NEC1", {{"D", 0}, {"F", 8}});
    const CIrSignal fyrMenu = Encoded("NEC1", {{"D", 0}, {"F", 0x21}});
    CIrSignal galeSpeed;
    galeSpeed.nCarrierHz = 40000;
    galeSpeed.introUs = OddCode(0x5a, 1.06); // another capture: slower, other carrier
    const CIrSignal unknown = Encoded("Sony12", {{"D", 1}, {"F", 99}});

    struct CRow {
        const char* name;
        // These point to the signals declared above, which must stay in scope while the rows are
        // used.
        std::vector<const CIrSignal*> learned;
        const char* leader;
        int keysMatched;
        int copies;
        size_t remaining; // with the leader's number of keys
    };
    // Remaining counts distinct remotes, with a copy folded into its original. The fourth row
    // gives 4, for the remotes that share address 0's Power. The sixth adds Acme to those four:
    // all five match one key each, so the number of keys ties and the rarer code has to put Acme
    // in front.
    const CRow rows[] = {
        {"one key two remotes hold", {&acmePower}, "TVs/Acme/Acme.ir", 1, 2, 2},
        {"a second key leaves one", {&acmePower, &acmeVolume}, "TVs/Acme/Acme.ir", 2, 2, 1},
        {"toggle and repeat form ignored", {&acmeMute, &acmeVolume}, "TVs/Acme/Acme.ir", 2, 2, 1},
        {"a common code leaves many", {&commonPower}, "TVs/Cato/Cato.ir", 1, 1, 4},
        {"two keys of one remote", {&commonPower, &fyrMenu}, "TVs/Fyr/Fyr.ir", 2, 1, 1},
        {"a rare code outranks a common one", {&commonPower, &acmeVolume}, "TVs/Acme/Acme.ir", 1, 2, 5},
        {"timing alone", {&galeSpeed}, "Fans/Gale/Gale.ir", 1, 1, 1},
        {"a code in no file", {&unknown}, "", 0, 0, 0},
    };
    for (const CRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Learned keys add up inside an identifier, so each row starts with a new one. Only the
        // database is shared.
        CIdentifier identifier(m_db);
        std::string error;
        ASSERT_TRUE(identifier.Prepare(error)) << error;
        CCodeKeyMaker maker(CProtocolSet::Shipped());
        for (const CIrSignal* signal : row.learned) {
            CCodeKey key;
            ASSERT_TRUE(maker.OfSignal(*signal, key));
            bool isNew = false;
            ASSERT_TRUE(identifier.Add(key, isNew, error)) << error;
            EXPECT_TRUE(isNew);
        }
        EXPECT_EQ(identifier.Remaining(), row.remaining);
        // The row without a leader ends here, because front() on an empty list is undefined.
        if (!*row.leader) {
            EXPECT_TRUE(identifier.Candidates().empty());
            continue;
        }
        ASSERT_FALSE(identifier.Candidates().empty());
        const CCandidate& leader = identifier.Candidates().front();
        EXPECT_EQ(leader.file.strPath, row.leader);
        EXPECT_EQ(leader.nKeysMatched, row.keysMatched);
        EXPECT_EQ(leader.nCopies, row.copies);
    }
}

TEST_F(CIdentifyTest, AnExactMatchOutranksATimingMatchAndAKeyLearnedTwiceCountsOnce)
{
    CIdentifier identifier(m_db);
    std::string error;
    ASSERT_TRUE(identifier.Prepare(error));
    CCodeKeyMaker maker(CProtocolSet::Shipped());
    CIrSignal galeSpeed;
    galeSpeed.introUs = OddCode(0x5a);
    // Gale's key is learned first and once more last, so neither the order of learning nor the
    // repeat can be what puts Bolt in front.
    for (const CIrSignal& signal : {galeSpeed, Encoded("NEC1", {{"D", 4}, {"F", 0x10}}), galeSpeed}) {
        CCodeKey key;
        ASSERT_TRUE(maker.OfSignal(signal, key));
        bool isNew = false;
        ASSERT_TRUE(identifier.Add(key, isNew, error));
    }
    // Three keys were added, but the second Speed counts as the first one again.
    EXPECT_EQ(identifier.Learned(), 2u);
    const auto& candidates = identifier.Candidates();
    ASSERT_EQ(candidates.size(), 2u);
    // Bolt's Input is rarer than Gale's Speed in this database (both one
    // file), so the weight alone would tie: the exact match leads.
    EXPECT_EQ(candidates[0].file.strPath, "TVs/Bolt/Bolt.ir");
    EXPECT_EQ(candidates[1].file.strPath, "Fans/Gale/Gale.ir");
    // The scores themselves must differ, so the order does not rest on how the sort treats equal
    // ones.
    EXPECT_GT(candidates[0].dScore, candidates[1].dScore);
    EXPECT_EQ(candidates[1].nTiming, 1);
}

} // namespace
