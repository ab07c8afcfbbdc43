// What identify depends on: a key learned by the learner (on the device
// model, virtual clock) is keyed as the collection's entry of the same key.
// Each parsed entry of the shared corpus is sent as its protocol renders it,
// learned, and its key compared with the one the import gives the entry.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "codedb/CodeKey.h"
#include "fnmodel/SubFnCopy.h"
#include "ircode/SignalCode.h"
#include "ircode/formats/KeySignal.h"
#include "platform/Dialog.h"
#include "tests/capture/CorpusCaptures.h"
#include "tests/support/SimFixture.h"

using namespace ircode;

namespace {

struct CParsedRow {
    std::string strSource, strProtocol, strAddress, strCommand;
};

std::vector<CParsedRow> CorpusParsedRows()
{
    std::vector<CParsedRow> rows;
    for (const std::vector<std::string>& f :
         CorpusRows(CorpusDirectory(IRLEARNER_SOURCE_DIR "/../shared/corpus"), "parsed-signals.tsv")) {
        if (f.size() >= 5) rows.push_back({f[1], f[2], f[3], f[4]});
    }
    return rows;
}

class CLearnedKeyTest : public CSimFixture {
protected:
    // The key of the code the learner makes of a held press; "" when the
    // learner gave no code.
    std::string LearnedKey(const CIrSignal& signal)
    {
        CHeldKey held;
        held.strName = "key";
        held.signal = signal;
        held.nRepeats = signal.HasRepeat() ? 2 : 0;
        m_device.SetSignal(held, 0);
        std::unique_ptr<CIrLearner> learner = OpenLearner();
        CWnd host;
        if (!learner || learner->Learn(&host) != 1) return "";
        const DialogRunner previous = SetDialogRunner([](CDialog&) -> INT_PTR { return IDCANCEL; });
        std::unique_ptr<CIrSubFnObj> obj(learner->Process(0, 0));
        SetDialogRunner(previous);
        if (!obj) return "";
        CCodeKey key;
        return m_maker.OfSignal(SignalFromLearned(FromSubFn(*obj)), key) ? key.strText : "";
    }
    CCodeKeyMaker m_maker{CProtocolSet::Shipped()};
};

TEST_F(CLearnedKeyTest, EveryCorpusParsedEntryLearnedIsKeyedAsTheEntry)
{
    const std::vector<CParsedRow> rows = CorpusParsedRows();
    if (rows.empty()) GTEST_SKIP() << "no shared corpus beside the checkout";
    const CProtocolSet& protocols = CProtocolSet::Shipped();
    CCodeKeyMaker importer(protocols);
    int compared = 0;
    for (const CParsedRow& row : rows) {
        SCOPED_TRACE(row.strSource + " " + row.strProtocol + " " + row.strAddress + " / " + row.strCommand);
        CCodeKey stored;
        std::string error;
        if (!importer.OfFlipper(row.strProtocol, row.strAddress, row.strCommand, stored, error)) {
            // The import reports and skips these too (a value wider than the protocol's field).
            EXPECT_NE(error.find("out of range"), std::string::npos) << error;
            continue;
        }
        std::uint32_t address = 0, command = 0;
        ASSERT_TRUE(ReadFlipperBytes(row.strAddress, address) && ReadFlipperBytes(row.strCommand, command));
        CIrSignal sent;
        ASSERT_TRUE(protocols.EncodeFlipper(row.strProtocol, address, command, sent, error)) << error;
        EXPECT_EQ(LearnedKey(sent), stored.strText);
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

} // namespace
