// Every real capture of the corpus learned end to end on the device model:
// held as recorded and as one frame repeated three times, at sample rates 1
// to 3, with the signal optimisation on and off (one test case each, so
// that the cases run side by side). Each learn must end with a status from
// the table and, for a returned code, a consistent object whose durations
// reproduce the capture within the bound of CorpusChecks.h, whose repeat
// frame (repeated form) is the capture's frame or a shorter one inside it,
// and whose Pronto export parses back to the same code.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "fnmodel/SubFnCopy.h"
#include "ircode/CodeBuilder.h"
#include "ircode/formats/Pronto.h"
#include "platform/Dialog.h"
#include "tests/corpus/CorpusChecks.h"
#include "tests/corpus/CorpusFile.h"
#include "tests/support/SimFixture.h"

using namespace ircode;

namespace {

struct CorpusCase {
    int nRate;
    bool bOptimised;
    bool bRepeated;
};

std::string CaseName(const CorpusCase& c)
{
    return std::string(c.bRepeated ? "Repeated" : "AsRecorded") + "Rate" + std::to_string(c.nRate) +
           (c.bOptimised ? "Optimised" : "AsMeasured");
}

// What one learn gave, for the checks and the summary.
struct CLearnResult {
    int nStatus = 0;
    bool bRepeatFound = false;
    std::string strInvalid; // why a returned code cannot be sent, if it cannot
    std::vector<std::string> problems;
};

const char* CarrierBand(int hz)
{
    if (hz < 30000) return "< 30 kHz";
    if (hz < 35000) return "30-34.9 kHz";
    if (hz < 37000) return "35-36.9 kHz";
    if (hz < 38000) return "37-37.9 kHz";
    if (hz == 38000) return "38 000 Hz";
    if (hz < 39000) return "38.0-38.9 kHz";
    if (hz < 42000) return "39-41.9 kHz";
    if (hz < 50000) return "42-49.9 kHz";
    return ">= 50 kHz";
}

const char* LengthBand(std::size_t durations)
{
    if (durations <= 20) return "3-20";
    if (durations <= 60) return "21-60";
    if (durations <= 120) return "61-120";
    if (durations <= 200) return "121-200";
    if (durations <= 400) return "201-400";
    if (durations <= 700) return "401-700";
    return ">= 701";
}

class CorpusTest : public CSimFixture, public ::testing::WithParamInterface<CorpusCase> {
protected:
    CLearnResult LearnOne(const CCorpusCapture& capture);
    void CheckDurations(CIrSubFnObj& obj, CIrLearner& learner, const std::vector<int>& heldUs, CLearnResult& result);
    void CheckRepeat(CIrSubFnObj& obj, const CCorpusCapture& capture, int pairsRead, CLearnResult& result);
    void CheckPronto(CIrSubFnObj& obj, CLearnResult& result);
    std::vector<std::pair<double, double>> m_spans;
    double m_dResolutionUs = 0; // a period and two ticks, or raw mode's six units
};

CLearnResult CorpusTest::LearnOne(const CCorpusCapture& capture)
{
    const CorpusCase& c = GetParam();
    CLearnResult result;
    const CHeldKey held = HeldKey(capture, c.bRepeated);
    m_device.SetSignal(held, 0);

    CIrLearner learner;
    CIrLearner::tagPreferences prefs;
    CIrLearner::tagPortSettings port;
    learner.GetPrefs(&prefs, &port);
    prefs.nSampleRate = c.nRate;
    prefs.nSignalOptimization = c.bOptimised ? 0 : 1;
    learner.SetPrefs(&prefs, &port);
    if (learner.OpenPort(1) != IRL_SUCCESS) {
        result.problems.push_back("the device was not found");
        return result;
    }
    CWnd host;
    if (learner.Learn(&host) != 1 || learner.m_nLastError != IRL_SUCCESS) {
        result.nStatus = learner.m_nLastError;
        result.problems.push_back("Learn gave " + std::to_string(learner.m_nLastError));
        return result;
    }
    // The transmission-type question comes when no repeat was found; it is
    // closed unanswered, which keeps the code continuous.
    bool asked = false;
    const DialogRunner previous = SetDialogRunner([&asked](CDialog&) -> INT_PTR {
        asked = true;
        return IDCANCEL;
    });
    std::unique_ptr<CIrSubFnObj> obj(learner.Process(0, 0));
    SetDialogRunner(previous);
    result.nStatus = learner.m_nLastError;
    static constexpr int kStatuses[] = {100, 102, 103, 104, 105, 108};
    if (std::find(std::begin(kStatuses), std::end(kStatuses), result.nStatus) == std::end(kStatuses))
        result.problems.push_back("status " + std::to_string(result.nStatus) + " is none of Process's");
    if ((obj != nullptr) != (result.nStatus == 100 || result.nStatus == 105))
        result.problems.push_back("an object with status " + std::to_string(result.nStatus));
    if (CIrLearner::s_bTaskRunning.load() != 0 || CIrLearner::s_bAbortRequested.load() != 0)
        result.problems.push_back("flags left set");
    if (!obj) return result;

    // A consistent object: ascending table of at most 15, two indices a pair.
    const int t = obj->m_timingTable.GetSize();
    if (t < 1 || t > 15) result.problems.push_back("timing table of " + std::to_string(t));
    for (int i = 1; i < t; ++i)
        if (obj->m_timingTable[i] <= obj->m_timingTable[i - 1]) result.problems.push_back("table not ascending");
    const int pairs = obj->m_indexSequence.GetSize() / 2;
    if (obj->m_indexSequence.GetSize() % 2 != 0 || pairs < 1 || pairs > learner.m_nPairCount)
        result.problems.push_back("index sequence of " + std::to_string(obj->m_indexSequence.GetSize()));
    if (((obj->m_nIntroPairs + obj->m_nRepeatPairs) & 0xFF) != (pairs & 0xFF))
        result.problems.push_back("header counts do not add up to the index sequence");
    const std::string invalid = InvalidReason(*obj);
    result.strInvalid = invalid;
    result.bRepeatFound = !asked;
    if (!invalid.empty() && obj->GetFnSize() <= 255) result.problems.push_back("not valid: " + invalid);

    // The carrier: the code is the capture's period in 0.25 us, within its rounding.
    if (learner.m_nCarrierCode != 43 && std::abs(obj->m_nCarrierCode - 4e6 / capture.nCarrierHz) > 1.0)
        result.problems.push_back("carrier code " + std::to_string(obj->m_nCarrierCode) + " for " +
                                  std::to_string(capture.nCarrierHz) + " Hz");

    CheckDurations(*obj, learner, held.HeldUs(), result);
    if (c.bRepeated) CheckRepeat(*obj, capture, learner.m_nPairCount, result);
    if (invalid.empty()) CheckPronto(*obj, result);
    return result;
}

void CorpusTest::CheckDurations(CIrSubFnObj& obj, CIrLearner& learner, const std::vector<int>& heldUs,
                                CLearnResult& result)
{
    const CorpusCase& c = GetParam();
    const bool raw = obj.m_nCarrierCode == 43;
    const double periodUs = obj.m_nCarrierCode * 0.25;
    const double tickUs = TickUs(c.nRate);
    const double saturationUs = SaturationUs(c.nRate);
    static constexpr double kK[] = {0, 32e6, 16e6, 4e6};
    const double dividedUs = raw ? periodUs : learner.m_nCarrierPeriod / kK[c.nRate] * 1e6;
    // The silence after the last mark is not a duration of the train.
    std::vector<double> train(heldUs.begin(), heldUs.end());
    if (train.size() % 2 == 0) train.pop_back();
    for (double& d : train) d = std::min(d, saturationUs);
    m_spans = MergeSpans(train, c.bOptimised, periodUs, tickUs);

    // Raw mode counts 10.75 us units, at least 5, a short mark's shortfall
    // taken from its space.
    m_dResolutionUs = raw ? 6 * periodUs : periodUs + 2 * tickUs;
    // A duration the learner counts as 32767 periods or more is the code's
    // final gap, which it bounds to at least 600000 / code periods (150 ms)
    // and at most 32767.
    const double longestUs = 32767 * periodUs;
    const double boundedUs = std::min(600000u / std::max(1u, unsigned{obj.m_nCarrierCode}), 32767u) * periodUs;

    const std::vector<unsigned> learned = LearnedPeriods(obj);
    for (std::size_t i = 0; i < learned.size() && i < train.size(); ++i) {
        const double us = learned[i] * periodUs;
        const double tol = m_dResolutionUs + learned[i] * std::abs(periodUs - dividedUs) + 0.01;
        if (m_spans[i].first >= longestUs - periodUs && us >= boundedUs - tol && us <= longestUs) continue;
        if (us < m_spans[i].first - tol || us > m_spans[i].second + tol) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "duration %zu: %.1f us learned, capture %.0f us (merge span %.0f..%.0f, tol %.1f)", i, us,
                          train[i], m_spans[i].first, m_spans[i].second, tol);
            result.problems.push_back(text);
            return;
        }
    }
}

void CorpusTest::CheckRepeat(CIrSubFnObj& obj, const CCorpusCapture& capture, int pairsRead, CLearnResult& result)
{
    const int frame = static_cast<int>(OneFrame(capture).size() / 2);
    const int pairs = obj.m_indexSequence.GetSize() / 2;
    // The header keeps only the low 8 bits: the index sequence tells the split.
    int repeat = obj.m_nRepeatPairs;
    while (repeat + 256 <= pairs) repeat += 256;
    const int intro = pairs - repeat;
    if (repeat == 0 || intro >= frame || repeat > frame) {
        result.problems.push_back("repeat " + std::to_string(intro) + "+" + std::to_string(repeat) +
                                  " for a frame of " + std::to_string(frame) + " pairs");
        return;
    }
    if (repeat == frame) return;
    // A shorter frame: the capture itself repeats with that period from the
    // intro on, within one copy (whose last pair carries the gap between
    // copies) and as far as the learner read and compared (its last pair
    // takes no part). What a capture does after the pairs read, the learner
    // cannot know.
    const int compared = std::min(frame, pairsRead) - 1;
    for (int p = intro; p + repeat < compared; ++p) {
        for (int half = 0; half < 2; ++half) {
            const std::size_t a = 2 * static_cast<std::size_t>(p) + half, b = a + 2 * static_cast<std::size_t>(repeat);
            // Equal to the learner: the same within its resolution.
            if (b < m_spans.size() && (m_spans[a].second + 2 * m_dResolutionUs < m_spans[b].first ||
                                       m_spans[b].second + 2 * m_dResolutionUs < m_spans[a].first)) {
                result.problems.push_back("repeat of " + std::to_string(repeat) +
                                          " pairs is no period of the frame of " + std::to_string(frame) + " (pair " +
                                          std::to_string(p) + ")");
                return;
            }
        }
    }
}

void CorpusTest::CheckPronto(CIrSubFnObj& obj, CLearnResult& result)
{
    const CLearnedCode code = FromSubFn(obj);
    const std::string text = FormatPronto(TimedToPronto(TimedFromLearned(code)));
    CProntoCode pronto;
    CTimedCode timed;
    CLearnedCode back;
    std::string error;
    if (!ParsePronto(text, pronto, error) || !ProntoToTimed(pronto, timed, error) ||
        !BuildLearnedCode(timed, back, error)) {
        result.problems.push_back("Pronto export does not come back: " + error);
        return;
    }
    if (back.nCarrierCode != code.nCarrierCode || back.nIntroPairs != code.nIntroPairs ||
        back.nRepeatPairs != code.nRepeatPairs || back.timingTable != code.timingTable ||
        back.indexSequence != code.indexSequence)
        result.problems.push_back("Pronto export parses back to another code");
}

TEST_P(CorpusTest, EveryCaptureIsLearnedWithinItsBound)
{
    const std::vector<CCorpusCapture> corpus = LoadCorpusCaptures(CorpusDir());
    if (corpus.empty()) GTEST_SKIP() << "no corpus at " << CorpusDir() << " (../shared beside the checkout)";

    std::map<int, int> byStatus;
    std::map<std::string, std::map<int, int>> byBand, byLength;
    std::map<std::string, int> problemKinds, unsendable;
    int repeats = 0;
    for (const CCorpusCapture& capture : corpus) {
        SCOPED_TRACE(capture.strId);
        const CLearnResult result = LearnOne(capture);
        for (const std::string& problem : result.problems) ADD_FAILURE() << problem;
        ++byStatus[result.nStatus];
        if (!result.strInvalid.empty()) ++unsendable[result.strInvalid];
        if (result.bRepeatFound) ++repeats;
        ++byBand[CarrierBand(capture.nCarrierHz)][result.nStatus];
        ++byLength[LengthBand(capture.durationsUs.size())][result.nStatus];
        for (const std::string& problem : result.problems)
            ++problemKinds[problem.substr(0, problem.find_first_of(":0123456789"))];
    }

    // The summary: printed, and appended to $IRLEARNER_CORPUS_SUMMARY when set.
    std::ostringstream out;
    out << "### " << CaseName(GetParam()) << " (" << corpus.size() << " captures)\n\n| status | count |\n|---|---|\n";
    for (const auto& [status, count] : byStatus) out << "| " << status << " | " << count << " |\n";
    auto table = [&out](const char* title, const std::map<std::string, std::map<int, int>>& rows) {
        out << "\n| " << title << " | 100 | 105 | 104 | other |\n|---|---|---|---|---|\n";
        for (const auto& row : rows) {
            const std::string& band = row.first;
            const std::map<int, int>& counts = row.second;
            int other = 0;
            for (const auto& [status, count] : counts)
                if (status != 100 && status != 104 && status != 105) other += count;
            auto get = [&counts](int s) { return counts.count(s) ? counts.at(s) : 0; };
            out << "| " << band << " | " << get(100) << " | " << get(105) << " | " << get(104) << " | " << other
                << " |\n";
        }
    };
    out << "\nCodes with a repeat found: " << repeats << "\n";
    for (const auto& [reason, count] : unsendable)
        out << "Returned but not sendable (" << reason << "): " << count << "\n";
    table("carrier band", byBand);
    table("durations", byLength);
    if (!problemKinds.empty()) {
        out << "\nFailed checks:\n";
        for (const auto& [kind, count] : problemKinds) out << "- " << kind << ": " << count << "\n";
    }
    out << "\n";
    std::printf("%s", out.str().c_str());
    if (const char* path = std::getenv("IRLEARNER_CORPUS_SUMMARY"); path && *path)
        std::ofstream(path, std::ios::app) << out.str();
}

constexpr CorpusCase kCases[] = {
    {1, true, false}, {2, true, false}, {3, true, false}, {1, false, false}, {2, false, false}, {3, false, false},
    {1, true, true},  {2, true, true},  {3, true, true},  {1, false, true},  {2, false, true},  {3, false, true},
};

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CorpusCase>& testCase) { return CaseName(testCase.param); });

} // namespace
