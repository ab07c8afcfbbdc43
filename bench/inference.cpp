// Inference of signals no protocol names: one unknown 48-bit signal (target
// at most 50 us median), a 300-bit air-conditioner frame in two sections
// (at most 200 us), and decode of a file of 10,000 unknown signals, each its
// own payload, by the built command (at least 20,000 signals a second of
// processor time).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench/PeerRun.h"
#include "ircode/inference/Infer.h"
#include "ircode/protocols/Protocols.h"
#include "tests/inference/GeneratedFrames.h"

using namespace ircode;

namespace {

const CGenFrame kUnknown48 = {"48 bits, 3 ms leader", EInferredCoding::PulseDistance, false, false, 500, 6, 6, {48},
                              EGenCheck::None,        EInferredRepeat::Repeated,      0,     40000, 1};
const CGenFrame kAc300 = {"300 bits in 2 sections, sums",
                          EInferredCoding::PulseDistance,
                          false,
                          false,
                          430,
                          8,
                          4,
                          {152, 148},
                          EGenCheck::Sum,
                          EInferredRepeat::Once,
                          29000,
                          0,
                          2};

CIrSignal Jittered(const CGenFrame& row, unsigned seed)
{
    CIrSignal signal = gen::Generate(row).signal;
    signal.introUs = gen::Distort(signal.introUs, 5, 40, seed);
    return signal;
}

void Infer(benchmark::State& state, const CGenFrame& row)
{
    const CIrSignal signal = Jittered(row, 1);
    if (!CProtocolSet::Shipped().Decode(signal).empty()) {
        state.SkipWithError("a protocol names the signal");
        return;
    }
    CInferredSignal inferred;
    if (!InferSignal(signal, inferred)) {
        state.SkipWithError(inferred.strWhyNot.c_str());
        return;
    }
    for (auto _ : state) {
        InferSignal(signal, inferred);
        benchmark::DoNotOptimize(inferred.strIrp.data());
    }
    state.SetLabel(row.name);
}

void InferUnknown48(benchmark::State& state) { Infer(state, kUnknown48); }
void InferAirConditioner300(benchmark::State& state) { Infer(state, kAc300); }
BENCHMARK(InferUnknown48)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(InferAirConditioner300)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// 10,000 unknown 48-bit signals, each a payload of its own, one a line.
constexpr int kFileSignals = 10000;

void DecodeFileOfUnknownSignals(benchmark::State& state)
{
    char dirTemplate[] = "/tmp/irlearner-bench-infer.XXXXXX";
    const char* dir = ::mkdtemp(dirTemplate);
    if (!dir) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string base = dir, path = base + "/unknown.txt";
    {
        std::ofstream out(path);
        for (int i = 0; i < kFileSignals; ++i) {
            CGenFrame row = kUnknown48;
            row.nSeed = unsigned(i + 1);
            const CIrSignal signal = Jittered(row, unsigned(i + 1));
            for (size_t d = 0; d < signal.introUs.size(); ++d)
                out << (d ? (d % 2 ? " -" : " +") : "+") << signal.introUs[d];
            out << "\n";
        }
    }
    double signalsPerCpuSecond = 0;
    for (auto _ : state) {
        const CPeerRun run = RunPeer({IRLEARNER_CLI_PATH, "decode", path}, base + "/out.txt", base);
        // A few random payloads happen to be a protocol's (Eufy's 48 bits):
        // every line is named or inferred.
        int inferred = 0, unexplained = 0;
        for (const std::string& line : run.lines) {
            inferred += line.find("; inferred: ") != std::string::npos;
            unexplained += line.find("cannot be inferred") != std::string::npos;
        }
        if (!run.bOk || run.lines.size() != size_t(kFileSignals) || unexplained) {
            state.SkipWithError("decode did not name or infer every signal");
            break;
        }
        state.counters["inferred"] = inferred;
        state.SetIterationTime(run.dCpuS);
        signalsPerCpuSecond = kFileSignals / run.dCpuS;
    }
    state.counters["signals_per_s"] = signalsPerCpuSecond;
    if (!std::getenv("IRLEARNER_BENCH_KEEP")) std::system(("rm -rf '" + base + "'").c_str());
}
BENCHMARK(DecodeFileOfUnknownSignals)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
