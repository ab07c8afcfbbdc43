// The irlearner command end to end over a pseudo-terminal, the device model
// pacing its bytes at the host's line rate: the time of `irlearner learn` on
// a held NEC key against the wire time of the bytes it exchanged plus the
// fixed pauses and the key's own length (target: at most 1.05); and the
// processor time the command takes while it waits for a key (target: under
// 2% of a core).
#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "sim/DeviceModel.h"
#include "sim/PtyLine.h"
#include "sim/Signal.h"
#include "tests/support/ProcessTime.h"

namespace {

using Clock = std::chrono::steady_clock;

// OpenPort's rest before the rate switch and ClosePort's before the drain.
constexpr double kFixedPausesS = 0.100 + 0.100;

std::string CommandPath()
{
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "";
    std::string path(self, static_cast<size_t>(n));
    path = path.substr(0, path.rfind('/')); // build/bench
    return path.substr(0, path.rfind('/')) + "/irlearner";
}

std::string TempName(const char* stem) { return "/tmp/irlearner-bench-" + std::to_string(::getpid()) + "-" + stem; }

pid_t Spawn(const std::vector<std::string>& args, const std::string& trace)
{
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::setenv("IRLEARNER_TRACE", trace.c_str(), 1);
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    std::freopen("/dev/null", "r", stdin);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

// Seconds on the wire of every byte in the trace, each at the rate the port
// was open at: 10 bits a byte.
double WireSeconds(const std::string& trace, long& bytes)
{
    std::ifstream in(trace);
    const std::regex open("-- open port \\d+ at (\\d+) baud");
    double seconds = 0;
    int baud = 19200;
    bytes = 0;
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, open)) {
            baud = std::stoi(m[1]);
        } else if (line.rfind("tx", 0) == 0 || line.rfind("rx", 0) == 0) {
            long count = 0;
            for (size_t at = line.find(' '); at != std::string::npos; at = line.find(' ', at + 1)) ++count;
            bytes += count;
            seconds += count * 10.0 / baud;
        }
    }
    return seconds;
}

void BM_LearnHeldNecKey(benchmark::State& state)
{
    const std::string cli = CommandPath();
    if (::access(cli.c_str(), X_OK) != 0) {
        state.SkipWithError("the irlearner command is not built");
        return;
    }
    CHeldKey signal;
    Signals::Find("nec", signal);
    const double keyS = ircode::TotalUs(signal.HeldUs()) / 1e6;
    CDeviceModel device(2);
    device.SetSignal(signal, 0); // pressed as soon as the learner arms
    CPtyLine line(device);
    if (!line.Start()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    const std::string profile = TempName("profile.ini"), trace = TempName("trace.txt");
    double elapsedSum = 0, wireSum = 0;
    long bytes = 0;
    for (auto _ : state) {
        std::remove(trace.c_str());
        const auto start = Clock::now();
        const pid_t pid = Spawn({cli, "--quiet", "--profile", profile, "--port", line.SlavePath(), "learn", "--format",
                                 "json", "--continuous"},
                                trace);
        int status = 0;
        ::waitpid(pid, &status, 0);
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("irlearner learn failed");
            break;
        }
        state.SetIterationTime(elapsed);
        elapsedSum += elapsed;
        wireSum += WireSeconds(trace, bytes);
    }
    const double n = static_cast<double>(state.iterations());
    if (n == 0) return;
    const double expected = wireSum / n + kFixedPausesS + keyS;
    state.counters["elapsed_s"] = elapsedSum / n;
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["wire_s"] = wireSum / n;
    state.counters["pauses_s"] = kFixedPausesS;
    state.counters["key_s"] = keyS;
    state.counters["ratio"] = elapsedSum / n / expected;
    std::printf("learn: %.3f s elapsed; %ld bytes = %.3f s on the wire + %.3f s fixed pauses + %.3f s of key = "
                "%.3f s; ratio %.3f (target <= 1.05)\n",
                elapsedSum / n, bytes, wireSum / n, kFixedPausesS, keyS, expected, elapsedSum / n / expected);
    std::remove(trace.c_str());
    std::remove(profile.c_str());
}
BENCHMARK(BM_LearnHeldNecKey)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_IdleWhileWaitingForAKey(benchmark::State& state)
{
    const std::string cli = CommandPath();
    if (::access(cli.c_str(), X_OK) != 0) {
        state.SkipWithError("the irlearner command is not built");
        return;
    }
    CHeldKey signal;
    Signals::Find("nec", signal);
    CDeviceModel device(2);
    device.SetSignal(signal, -1); // nobody presses the key
    CPtyLine line(device);
    if (!line.Start()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    const std::string profile = TempName("idle.ini");
    const double seconds = static_cast<double>(state.range(0));
    double percent = 0;
    for (auto _ : state) {
        const pid_t pid =
            Spawn({cli, "--quiet", "--profile", profile, "--port", line.SlavePath(), "learn", "--format", "json"}, "");
        while (!line.WithDevice([](CDeviceModel& d) { return d.IsArmed(); }))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const long before = ProcessCpuTicks(pid);
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const long after = ProcessCpuTicks(pid);
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        ::kill(pid, SIGINT);
        int status = 0;
        ::waitpid(pid, &status, 0);
        state.SetIterationTime(wall);
        percent = 100.0 * static_cast<double>(after - before) / static_cast<double>(::sysconf(_SC_CLK_TCK)) / wall;
    }
    state.counters["cpu_percent"] = percent;
    std::printf("waiting for a key: %.2f%% of a core over %.0f s (target < 2%%)\n", percent, seconds);
    std::remove(profile.c_str());
}
BENCHMARK(BM_IdleWhileWaitingForAKey)->Arg(10)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
