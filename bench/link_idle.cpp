// What a wait of the link primitives costs on a real pseudo-terminal: the
// processor share while nothing arrives (on a live line and on one whose
// adapter was unplugged), and how soon a byte written on the master ends
// the wait. Targets: under 2% of a core, under 1 ms.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "learner/IrLearner.h"
#include "learner/LinkWords.h"
#include "platform/Profile.h"
#include "platform/SerialPort.h"
#include "tests/platform/TestPty.h"

namespace {

constexpr int kPort = 11;

std::int64_t ThreadCpuUs()
{
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1'000'000LL + usage.ru_utime.tv_usec +
           usage.ru_stime.tv_usec;
}

std::int64_t NowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// A learner with the port open on a fresh pty whose master the bench holds.
struct CPtyLearner {
    CPtyLearner() : pty(kPort)
    {
        Profile::SetPath("/nonexistent/irlearner-bench.ini");
        bOpen = pty.IsOpen() && LinkWords::OpenLine(kPort, LinkWords::kFastBaud) == 0;
    }
    ~CPtyLearner() { vptClosePort(); }
    CTestPty pty;
    CIrLearner learner;
    bool bOpen = false;
};

// Each iteration is one WaitForChar that runs its full 250 ms.
void IdleWait(benchmark::State& state, bool unplugged)
{
    CPtyLearner line;
    if (!line.bOpen) {
        state.SkipWithError("no pty");
        return;
    }
    if (unplugged) line.pty.CloseMaster();
    std::int64_t cpuUs = 0, wallUs = 0;
    long polls = 0;
    for (auto _ : state) {
        const std::int64_t cpu0 = ThreadCpuUs(), wall0 = NowUs();
        benchmark::DoNotOptimize(line.learner.WaitForChar('>', 250));
        cpuUs += ThreadCpuUs() - cpu0;
        wallUs += NowUs() - wall0;
        ++polls;
    }
    state.counters["cpu_pct_of_core"] = 100.0 * static_cast<double>(cpuUs) / static_cast<double>(wallUs);
    state.counters["waits"] = static_cast<double>(polls);
}

void BM_IdleWaitCpu(benchmark::State& state) { IdleWait(state, false); }
void BM_UnpluggedWaitCpu(benchmark::State& state) { IdleWait(state, true); }

// A byte written on the master at a random moment of the wait; the time from
// just before the write to WaitForChar's return.
void BM_ByteLatency(benchmark::State& state)
{
    CPtyLearner line;
    if (!line.bOpen) {
        state.SkipWithError("no pty");
        return;
    }
    std::vector<double> latenciesUs;
    unsigned seed = 12345;
    for (auto _ : state) {
        seed = seed * 1103515245u + 12345u;
        const int delayUs = 2000 + static_cast<int>((seed >> 8) % 3000);
        std::atomic<std::int64_t> writtenUs{0};
        std::thread writer([&] {
            std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
            writtenUs = NowUs();
            line.pty.Send(">");
        });
        const int got = line.learner.WaitForChar('>', 2000);
        const std::int64_t returnedUs = NowUs();
        writer.join();
        if (got != 1) {
            state.SkipWithError("the byte was not seen");
            return;
        }
        latenciesUs.push_back(static_cast<double>(returnedUs - writtenUs.load()));
    }
    std::sort(latenciesUs.begin(), latenciesUs.end());
    double sum = 0;
    for (double us : latenciesUs) sum += us;
    state.counters["latency_mean_us"] = sum / static_cast<double>(latenciesUs.size());
    state.counters["latency_p99_us"] = latenciesUs[latenciesUs.size() * 99 / 100];
    state.counters["latency_max_us"] = latenciesUs.back();
}

} // namespace

BENCHMARK(BM_IdleWaitCpu)->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnpluggedWaitCpu)->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ByteLatency)->Iterations(300)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
