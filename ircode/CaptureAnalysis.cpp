#include "ircode/CaptureAnalysis.h"

#include <cmath>
#include <vector>

#include "ircode/SignalCode.h"
#include "ircode/analysis/Assembly.h"
#include "ircode/analysis/DurationTable.h"
#include "ircode/analysis/PulseConversion.h"
#include "ircode/analysis/RepeatSearch.h"

namespace ircode {

namespace {

class CNoHooks final : public RepeatSearch::IHooks {
public:
    void KeepAlive() override {}
    bool IsAbortRequested() override { return false; }
};

int Periods(int us, double periodUs)
{
    const double periods = std::floor(us / periodUs + 0.5);
    return periods < 1                           ? 1
           : periods > PulseConversion::kLongest ? PulseConversion::kLongest
                                                 : static_cast<int>(periods);
}

} // namespace

CCaptureAnalysis AnalyzeCapture(const CIrSignal& capture, bool noRepeatSearch, bool single)
{
    CCaptureAnalysis result;
    auto fail = [&](int status, const std::string& reason) {
        result.nStatus = status;
        result.strReason = reason;
        return result;
    };
    unsigned carrier = 0;
    std::string error;
    if (!CarrierCodeOf(capture.nCarrierHz, carrier, error)) return fail(kAnalysisTiming, error);
    const std::vector<int> us = HeldDurations(capture, 1);
    if (us.empty()) return fail(kAnalysisTiming, "the capture holds no durations");
    const int pairs = static_cast<int>((us.size() + 1) / 2);
    result.nPairs = pairs;
    if (pairs > kCapturePairs)
        return fail(kAnalysisSize, "the capture has " + std::to_string(pairs) + " pairs; the learner holds " +
                                       std::to_string(kCapturePairs));
    const double period = PeriodUs(carrier);
    std::vector<int> marks(static_cast<size_t>(pairs)), spaces(static_cast<size_t>(pairs));
    for (int i = 0; i < pairs; ++i) {
        marks[static_cast<size_t>(i)] = Periods(us[2 * static_cast<size_t>(i)], period);
        const size_t space = 2 * static_cast<size_t>(i) + 1;
        // A capture ends at its last mark: the learner takes the longest space.
        spaces[static_cast<size_t>(i)] = space < us.size() ? Periods(us[space], period) : PulseConversion::kLongest;
    }
    result.bEndedAtMark = us.size() % 2 != 0;
    std::vector<unsigned> all;
    for (int i = 0; i < pairs; ++i) all.insert(all.end(), {unsigned(marks[size_t(i)]), unsigned(spaces[size_t(i)])});
    std::vector<unsigned> distinct;
    std::vector<int> tally;
    DurationTable::Tally(all, distinct, tally);
    result.nDistinct = static_cast<int>(distinct.size());

    std::vector<int> counts(DurationTable::kRoom), links(static_cast<size_t>(pairs) + 1);
    std::vector<unsigned> map(DurationTable::kRoom), table;
    const DurationTable::tagWorkArea work{marks.data(), spaces.data(), counts.data(), map.data()};
    auto tooMany = [&]() {
        return fail(kAnalysisTiming, std::to_string(result.nDistinct) +
                                         " distinct durations stay more than the learner's 15 after grouping");
    };
    if (!DurationTable::Build(work, pairs, true, table)) return tooMany();
    DurationTable::Group(table, counts.data(), map.data());
    int intro = pairs, repeat = 0;
    if (!noRepeatSearch) {
        DurationTable::MapToRepresentatives(marks.data(), spaces.data(), pairs - 1, table, map.data());
        CNoHooks hooks;
        const RepeatSearch::tagFrame frame =
            RepeatSearch::FindFast({marks.data(), spaces.data(), links.data(), pairs}, hooks);
        intro = frame.nIntro;
        repeat = frame.nRepeat;
    }
    if (!DurationTable::Build(work, intro + repeat, true, table)) return tooMany();
    CLearnedCode& code = result.code;
    code.nCarrierCode = carrier;
    code.nIntroPairs = static_cast<unsigned>(intro);
    code.nRepeatPairs = static_cast<unsigned>(repeat);
    if (repeat == 0 && !noRepeatSearch && !single) {
        code.nIntroPairs = 0;
        code.nRepeatPairs = static_cast<unsigned>(intro);
    }
    Assembly::AppendIndexSequence(table, marks.data(), spaces.data(), intro + repeat, code.indexSequence);
    Assembly::BoundFinalGap(table, carrier);
    code.timingTable = table;
    result.bHasCode = true;
    const int bytes = 2 * static_cast<int>(table.size()) + intro + repeat + 10;
    if (bytes > kLargestCodeBytes)
        return fail(kAnalysisSize, "the code takes " + std::to_string(bytes) + " bytes; the learner holds " +
                                       std::to_string(kLargestCodeBytes));
    return result;
}

} // namespace ircode
