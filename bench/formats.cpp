// Reading and writing a 10 MB .ir file and a 10 MB lircd.conf (raw_codes):
// the throughput in bytes per second of the file's text.
#include <benchmark/benchmark.h>

#include <string>

#include "ircode/formats/Format.h"

using namespace ircode;

namespace {

constexpr std::size_t kTargetBytes = 10u << 20;

// Keys of an NEC-like capture with jitter, as many as fill the target size.
CRemote BigRemote(const char* format)
{
    CRemote remote;
    remote.strName = "big";
    std::string text, error;
    CFormatNotes notes;
    for (int k = 0;; ++k) {
        CRemoteKey key;
        key.named.strName = "KEY_" + std::to_string(k);
        CIrSignal& signal = key.named.signal;
        signal.nCarrierHz = 38000;
        signal.dDutyCycle = 0.33;
        signal.introUs = {9000 + k % 7, 4500};
        for (int bit = 0; bit < 32; ++bit)
            signal.introUs.insert(signal.introUs.end(), {560 + (k + bit) % 13, ((k >> (bit % 16)) & 1) ? 1690 : 560});
        signal.introUs.insert(signal.introUs.end(), {560, 40000});
        remote.keys.push_back(std::move(key));
        // Stop once the written file reaches the size (checked every so often).
        if (k % 1000 == 999) {
            FindFormat(format)->pfnWrite(remote, {}, text, notes, error);
            if (text.size() >= kTargetBytes) return remote;
        }
    }
}

void Read(benchmark::State& state, const char* format)
{
    const CFormatRow& row = *FindFormat(format);
    std::string text, error;
    CFormatNotes notes;
    row.pfnWrite(BigRemote(format), {}, text, notes, error);
    for (auto _ : state) {
        CRemote remote;
        if (!ReadFormat(row, text, remote, error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(remote);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["file_MB"] = static_cast<double>(text.size()) / (1 << 20);
}

void Write(benchmark::State& state, const char* format)
{
    const CFormatRow& row = *FindFormat(format);
    const CRemote remote = BigRemote(format);
    std::string text, error;
    for (auto _ : state) {
        CFormatNotes notes;
        text.clear();
        if (!row.pfnWrite(remote, {}, text, notes, error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

BENCHMARK_CAPTURE(Read, flipper_ir, "flipper")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Write, flipper_ir, "flipper")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Read, lircd_conf, "lirc")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Write, lircd_conf, "lirc")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
