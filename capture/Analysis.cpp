// The learner's analysis steps over its own buffers: the timing table, the
// grouping and the repeat search, each handing its arrays to the pure
// algorithms of ircode's DurationTable and RepeatSearch.
#include "capture/TableArrays.h"
#include "ircode/analysis/DurationTable.h"
#include "ircode/analysis/RepeatSearch.h"
#include "learner/IrLearner.h"
#include "platform/LengthyOp.h"

using namespace ircode;

static_assert(DurationTable::kRoom == IRL_TABLE_ROOM);
static_assert(RepeatSearch::kFastCapacity >= IRL_MAX_PAIRS);

namespace {

// nSignalOptimization 0 turns the optimisation on.
bool OptimisationOn(const CIrLearner& learner) { return learner.m_prefs.nSignalOptimization == 0; }

class CLearnerSearchHooks final : public RepeatSearch::IHooks {
public:
    explicit CLearnerSearchHooks(HWND window) : m_hWindow(window) {}
    void KeepAlive() override { QnLengthyOp(m_hWindow); }
    bool IsAbortRequested() override { return CIrLearner::s_bAbortRequested.load() == 1; }

private:
    HWND m_hWindow;
};

} // namespace

int CIrLearner::FindValue(const CUIntArray& array, int value) { return DurationTable::Find(ArrayView(array), value); }

int CIrLearner::BuildDurationTable(CIrSubFnObj* subFn, int pairs)
{
    const DurationTable::tagWorkArea work{m_marks, m_spaces, m_valueCounts, m_valueMap};
    std::vector<unsigned> table;
    const bool built = DurationTable::Build(work, pairs, OptimisationOn(*this), table);
    AssignArray(subFn->m_timingTable, table);
    if (!built) {
        m_nLastError = IRL_ERR_TIMING;
        return 0;
    }
    return 1;
}

void CIrLearner::GroupDurations(CIrSubFnObj* subFn)
{
    DurationTable::Group(ArrayView(subFn->m_timingTable), m_valueCounts, m_valueMap);
}

void CIrLearner::FindRepeat(CIrSubFnObj* subFn, int* intro, int* repeat)
{
    // The last pair takes no part in the search, and is not mapped either.
    if (OptimisationOn(*this))
        DurationTable::MapToRepresentatives(m_marks, m_spaces, m_nPairCount - 1, ArrayView(subFn->m_timingTable),
                                            m_valueMap);
    CLearnerSearchHooks hooks(m_hWnd);
    const RepeatSearch::tagFrame frame = RepeatSearch::FindFast({m_marks, m_spaces, m_links, m_nPairCount}, hooks);
    *intro = frame.nIntro;
    *repeat = frame.nRepeat;
}
