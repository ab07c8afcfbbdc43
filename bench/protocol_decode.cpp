// Decoding with every shipped protocol tried: one learned code of each of a
// few protocols (quantised to carrier periods and grouped into the
// learner's table, as learn hands it over), the same with the code new
// each time (nothing kept from earlier decodes applies), and noise that
// fits nothing. The target: a learned code in at
// most 5 us (median).
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "ircode/SignalCode.h"
#include "ircode/protocols/Protocols.h"

using namespace ircode;

namespace {

struct CBenchCode {
    const char* protocol;
    std::map<std::string, long long> parameters;
};

// Kaseikyo-ir is the 16-bit maker form the earlier file called Kaseikyo.
const CBenchCode kCodes[] = {
    {"NEC1", {{"D", 4}, {"F", 8}}},
    {"RC5", {{"D", 20}, {"F", 29}, {"T", 1}}},
    {"RC6", {{"D", 4}, {"F", 63}, {"T", 0}}},
    {"Sony12", {{"D", 1}, {"F", 18}}},
    {"Kaseikyo-ir", {{"M", 0x1234}, {"D", 5}, {"S", 1}, {"F", 300}, {"E", 1}}},
    {"Denon", {{"D", 2}, {"F", 0xE1}}},
};

// The code as the learner stores it, back as a neutral signal.
CIrSignal Learned(const CBenchCode& code)
{
    CIrSignal signal;
    std::string error;
    CLearnedCode learned;
    if (!CProtocolSet::Shipped().Encode(code.protocol, code.parameters, signal, error) ||
        !LearnedFromSignal(signal, learned, error))
        return {};
    return SignalFromLearned(learned);
}

void DecodeLearned(benchmark::State& state)
{
    const CBenchCode& code = kCodes[state.range(0)];
    const CIrSignal signal = Learned(code);
    const CProtocolSet& set = CProtocolSet::Shipped();
    if (set.Decode(signal).empty() || set.Decode(signal).front().strProtocol != code.protocol) {
        state.SkipWithError("the learned code does not decode to its protocol");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(set.Decode(signal));
    state.SetLabel(code.protocol);
}
BENCHMARK(DecodeLearned)->DenseRange(0, 5)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// The same with 512 codes of the protocol in turn, differing in D and F:
// a decode keeps the fits of recent signals, and each protocol's last fit
// and settled values, to reuse while a recording repeats a key, and here
// none of them can.
void DecodeLearnedEachNew(benchmark::State& state)
{
    constexpr size_t kCount = 512;
    const CBenchCode& code = kCodes[state.range(0)];
    std::vector<CIrSignal> signals;
    for (size_t k = 0; k < kCount; ++k) {
        CBenchCode other = code;
        other.parameters["D"] = (other.parameters["D"] + long(k / 64)) & 7;
        other.parameters["F"] = (other.parameters["F"] + long(k % 64)) & 63;
        signals.push_back(Learned(other));
    }
    const CProtocolSet& set = CProtocolSet::Shipped();
    for (const CIrSignal& signal : signals)
        if (set.Decode(signal).empty() || set.Decode(signal).front().strProtocol != code.protocol) {
            state.SkipWithError("the learned code does not decode to its protocol");
            return;
        }
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(set.Decode(signals[i++ % kCount]));
    state.SetLabel(code.protocol);
}
BENCHMARK(DecodeLearnedEachNew)
    ->DenseRange(0, 5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

void DecodeNoise(benchmark::State& state)
{
    CIrSignal noise;
    unsigned seed = 5;
    for (int i = 0; i < 100; ++i) {
        seed = seed * 1103515245u + 12345u;
        noise.introUs.push_back(200 + int((seed >> 8) % 2500));
    }
    const CProtocolSet& set = CProtocolSet::Shipped();
    for (auto _ : state) benchmark::DoNotOptimize(set.Decode(noise));
}
BENCHMARK(DecodeNoise)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
