// The analysis of Process (timing table, grouping, repeat search, assembly)
// on held keys of real remotes, on the corpus captures and on 199- and
// 1499-pair trains built to be the worst for the repeat search; the literal
// search beside the one the learner runs; and a whole in-process NEC learn
// set against the time the device's own bytes take.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "capture/TableArrays.h"
#include "ircode/analysis/Assembly.h"
#include "ircode/analysis/RepeatSearch.h"
#include "learner/IrLearner.h"
#include "platform/Profile.h"
#include "sim/DeviceModel.h"
#include "sim/InProcessLine.h"
#include "sim/Signal.h"
#include "tests/capture/CorpusCaptures.h"
#include "tests/capture/PairTrains.h"

using namespace ircode;

namespace {

std::unique_ptr<CIrLearner> NewLearner(int optimisation)
{
    Profile::SetPath("/nonexistent/irlearner-bench.ini"); // no custom bands
    auto learner = std::make_unique<CIrLearner>();
    learner->m_prefs.nSignalOptimization = optimisation;
    return learner;
}

// Process's steps after the reading: table, grouping, repeat search, table
// of the kept pairs, header, index sequence, final gap.
RepeatSearch::tagFrame Analyse(CIrLearner& learner, const CPairTrain& train, CIrSubFnObj& subFn)
{
    std::copy(train.marks.begin(), train.marks.end(), learner.m_marks);
    std::copy(train.spaces.begin(), train.spaces.end(), learner.m_spaces);
    learner.m_nPairCount = train.PairCount();
    subFn.m_indexSequence.RemoveAll();
    if (!learner.BuildDurationTable(&subFn, learner.m_nPairCount)) return {0, 0};
    learner.GroupDurations(&subFn);
    int intro = 0, repeat = 0;
    learner.FindRepeat(&subFn, &intro, &repeat);
    learner.BuildDurationTable(&subFn, intro + repeat);
    subFn.m_nIntroPairs = static_cast<unsigned char>(intro);
    subFn.m_nRepeatPairs = static_cast<unsigned char>(repeat);
    ModifyArray(subFn.m_indexSequence, [&](std::vector<unsigned>& indices) {
        Assembly::AppendIndexSequence(subFn.m_timingTable.Items(), learner.m_marks, learner.m_spaces, intro + repeat,
                                      indices);
    });
    ModifyArray(subFn.m_timingTable, [](std::vector<unsigned>& table) { Assembly::BoundFinalGap(table, 105); });
    return {intro, repeat};
}

void RunAnalysis(benchmark::State& state, const CPairTrain& train, int optimisation)
{
    auto learner = NewLearner(optimisation);
    CIrSubFnObj subFn;
    RepeatSearch::tagFrame frame{};
    for (auto _ : state) {
        frame = Analyse(*learner, train, subFn);
        benchmark::DoNotOptimize(subFn.m_indexSequence.GetSize());
    }
    state.counters["pairs"] = train.PairCount();
    state.counters["intro"] = frame.nIntro;
    state.counters["repeat"] = frame.nRepeat;
    state.counters["table"] = subFn.m_timingTable.GetSize();
}

CPairTrain HeldKey(const CHeldKey& signal, double jitterPercent)
{
    const CHeldKey held = jitterPercent > 0 ? Signals::WithJitter(signal, jitterPercent, 7) : signal;
    return TrainFromMicroseconds(held.HeldUs(), held.signal.nCarrierHz, 199);
}

void BM_NecHeld(benchmark::State& state)
{
    RunAnalysis(state, HeldKey(Signals::NecHeld(0x00, 0x45, int(state.range(0))), 2.0), 0);
}
BENCHMARK(BM_NecHeld)->Arg(3)->Arg(20)->Arg(82)->Unit(benchmark::kMicrosecond);

void BM_Sony12Held(benchmark::State& state)
{
    RunAnalysis(state, HeldKey(Signals::Sony12Held(0x01, 0x15, int(state.range(0))), 2.0), 0);
}
BENCHMARK(BM_Sony12Held)->Arg(3)->Arg(8)->Unit(benchmark::kMicrosecond);

std::vector<CPairTrain> CorpusTrains()
{
    const std::string here = __FILE__;
    const std::string fallback = here.substr(0, here.rfind('/')) + "/../../shared/corpus";
    std::vector<CPairTrain> trains;
    for (const CCorpusCapture& capture : LoadCorpusCaptures(CorpusDirectory(fallback)))
        trains.push_back(TrainFromMicroseconds(capture.durationsUs, capture.nCarrierHz, 199));
    return trains;
}

// Every corpus capture once per iteration. slowest_us is the capture whose
// best time over the iterations is the worst (the best time leaves out the
// interruptions of a busy machine).
void BM_CorpusCaptures(benchmark::State& state)
{
    static const std::vector<CPairTrain> trains = CorpusTrains();
    if (trains.empty()) {
        state.SkipWithError("corpus not found (set IRLEARNER_CORPUS)");
        return;
    }
    auto learner = NewLearner(int(state.range(0)));
    CIrSubFnObj subFn;
    std::vector<double> bestUs(trains.size(), 1e9);
    for (auto _ : state) {
        for (size_t i = 0; i < trains.size(); ++i) {
            const auto start = std::chrono::steady_clock::now();
            Analyse(*learner, trains[i], subFn);
            const double us =
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
            bestUs[i] = std::min(bestUs[i], us);
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(trains.size()));
    state.counters["captures"] = double(trains.size());
    state.counters["slowest_us"] = *std::max_element(bestUs.begin(), bestUs.end());
}
BENCHMARK(BM_CorpusCaptures)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

struct tagAdversary {
    const char* szName;
    std::string (*pMake)(int pairs);
};

const tagAdversary kAdversaries[] = {
    {"one-then-copies", [](int pairs) { return OneThenCopies(pairs); }},
    {"late-glitch", [](int pairs) { return FrameWithLateGlitch(pairs, 8); }},
    {"failing-at-end", [](int pairs) { return FailingAtTheEnd(pairs, "HK"); }},
    {"failing-at-end-3", [](int pairs) { return FailingAtTheEnd(pairs, "HKM"); }},
    {"random",
     [](int pairs) {
         std::mt19937 random(1);
         return RandomTrain(random, pairs, 3, true);
     }},
};

void BM_Adversarial(benchmark::State& state)
{
    const tagAdversary& adversary = kAdversaries[state.range(0)];
    state.SetLabel(adversary.szName);
    RunAnalysis(state, SeparatedTrainOf(adversary.pMake(int(state.range(1)))), int(state.range(2)));
}
BENCHMARK(BM_Adversarial)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {199, 1499}, {0, 1}})
    ->ArgNames({"train", "pairs", "opt"})
    ->Unit(benchmark::kMicrosecond);

class CCountingHooks final : public RepeatSearch::IHooks {
public:
    void KeepAlive() override { ++m_nKeepAlives; }
    bool IsAbortRequested() override { return false; }
    long m_nKeepAlives = 0;
};

// The search alone, literal or fast, on the 1499-pair adversaries.
void BM_Search(benchmark::State& state)
{
    const tagAdversary& adversary = kAdversaries[state.range(0)];
    const bool fast = state.range(1) != 0;
    state.SetLabel(std::string(adversary.szName) + (fast ? " fast" : " plain"));
    const CPairTrain train = SeparatedTrainOf(adversary.pMake(1499));
    std::vector<int> links(train.marks.size());
    CCountingHooks hooks;
    RepeatSearch::tagFrame frame{};
    for (auto _ : state) {
        hooks.m_nKeepAlives = 0;
        const RepeatSearch::tagPairs pairs{train.marks.data(), train.spaces.data(), links.data(), train.PairCount()};
        frame = fast ? RepeatSearch::FindFast(pairs, hooks) : RepeatSearch::FindPlain(pairs, hooks);
        benchmark::DoNotOptimize(frame);
    }
    state.counters["visits"] = double(hooks.m_nKeepAlives);
    state.counters["intro"] = frame.nIntro;
    state.counters["repeat"] = frame.nRepeat;
}
BENCHMARK(BM_Search)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->ArgNames({"train", "fast"})->Unit(benchmark::kMillisecond);

// Counts the bytes the learner reads, so that the time the device's bytes
// take on the line can be set against the whole learn.
class CCountingLine final : public ISerialBackend {
public:
    explicit CCountingLine(ISerialBackend& inner) : m_inner(inner), m_pPrevious(SetSerialBackend(this)) {}
    ~CCountingLine() override { SetSerialBackend(m_pPrevious); }
    int Open(int port, int baud, char parity, int dataBits) override
    {
        return m_inner.Open(port, baud, parity, dataBits);
    }
    void Close() override { m_inner.Close(); }
    void Write(const char* data, std::size_t length) override { m_inner.Write(data, length); }
    int Read() override
    {
        const int byte = m_inner.Read();
        if (byte >= 0) ++m_nBytesRead;
        return byte;
    }
    int CheckCts() override { return m_inner.CheckCts(); }
    long m_nBytesRead = 0;

private:
    ISerialBackend& m_inner;
    ISerialBackend* m_pPrevious;
};

// Learn and Process of a held NEC key on the in-process model. virtual_ms is
// the learn on the device's time line; paced_ms is the key held plus the
// device's bytes at 38400 baud; real_ms is the processor's time for it all.
void BM_InProcessNecLearn(benchmark::State& state)
{
    Profile::SetPath("/nonexistent/irlearner-bench.ini");
    double virtualMs = 0, pacedMs = 0, realMs = 0;
    int intro = 0, repeat = 0;
    for (auto _ : state) {
        CVirtualClock clock;
        CScopedClock scope(&clock);
        CDeviceModel device(2);
        CInProcessLine line(device, clock);
        CIrLearner learner;
        learner.OpenPort(1);
        const CHeldKey signal = Signals::WithJitter(Signals::NecHeld(0x00, 0x45, 3), 2.0, 11);
        device.SetSignal(signal, 0);
        CCountingLine counting(line);
        CWnd host;
        const auto realStart = std::chrono::steady_clock::now();
        const std::int64_t virtualStart = clock.NowUs();
        learner.Learn(&host);
        std::unique_ptr<CIrSubFnObj> subFn(learner.Process(0, 0));
        virtualMs = double(clock.NowUs() - virtualStart) / 1000;
        realMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - realStart).count();
        long signalUs = 0;
        for (int us : signal.HeldUs()) signalUs += us;
        pacedMs = signalUs / 1000.0 + counting.m_nBytesRead * 10 * 1000.0 / 38400;
        intro = subFn ? subFn->m_nIntroPairs : -1;
        repeat = subFn ? subFn->m_nRepeatPairs : -1;
    }
    state.counters["virtual_ms"] = virtualMs;
    state.counters["paced_ms"] = pacedMs;
    state.counters["virtual_over_paced"] = virtualMs / pacedMs;
    state.counters["real_ms"] = realMs;
    state.counters["intro"] = intro;
    state.counters["repeat"] = repeat;
}
BENCHMARK(BM_InProcessNecLearn)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
