// lircd with the LIRC plugin on the learner model's pseudo-terminal: the
// processor share of lircd while the plugin is idle (a client listening, the
// learner armed; and no client at all), over 10 s from /proc/PID/stat, and
// the latency from starting `irsend SEND_ONCE` to the first byte on the line
// and to the start command of the frame. Targets: at most 1% of a core.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "sim/DeviceModel.h"
#include "sim/PtyLine.h"
#include "tests/support/ProcessTime.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kIdleSeconds = 10;

pid_t Spawn(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void Stop(pid_t pid)
{
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

// The learner model on a pty and lircd on it with the NEC remote.
struct CLircdOnLearner {
    CLircdOnLearner()
    {
        char pattern[] = "/tmp/irlearner-bench-XXXXXX";
        if (!::mkdtemp(pattern) || !line.Start()) return;
        dir = pattern;
        socket = dir + "/lircd.socket";
        std::ofstream(dir + "/lirc_options.conf") << "[lircd]\n";
        ::setenv("IRLEARNER_PROFILE", (dir + "/profile.ini").c_str(), 1);
        lircd = Spawn({"/usr/sbin/lircd", "--nodaemon", "--options-file=" + dir + "/lirc_options.conf",
                       "--driver=irlearner", std::string("--plugindir=") + IRLEARNER_LIRC_PLUGIN_DIR,
                       "--device=" + line.SlavePath(), "--output=" + socket, "--pidfile=" + dir + "/lircd.pid",
                       "--logfile=" + dir + "/lircd.log",
                       std::string(IRLEARNER_SOURCE_DIR) + "/tests/data/lirc/nec.lircd.conf"});
        for (int i = 0; i < 500 && ::access(socket.c_str(), F_OK) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ok = lircd > 0 && ::access(socket.c_str(), F_OK) == 0;
    }
    ~CLircdOnLearner()
    {
        Stop(lircd);
        line.Stop();
        if (!dir.empty()) std::system(("rm -rf " + dir).c_str());
    }
    bool WaitFor(bool (*pred)(const CDeviceModel&), int timeoutMs)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Clock::now() < deadline) {
            if (line.WithDevice([&](CDeviceModel& d) { return pred(d); })) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    CDeviceModel device{2};
    CPtyLine line{device};
    std::string dir, socket;
    pid_t lircd = -1;
    bool ok = false;
};

bool Available(benchmark::State& state)
{
    if (std::string(IRLEARNER_LIRC_PLUGIN_DIR).empty() || ::access("/usr/sbin/lircd", X_OK) != 0) {
        state.SkipWithError("the LIRC plugin or lircd is not there (scripts/setup.sh installs liblirc-dev and lirc)");
        return false;
    }
    return true;
}

// An irw client on lircd's socket, which makes lircd keep the learner armed;
// false (the benchmark skipped) when the learner is not armed within 5 s.
bool StartListener(benchmark::State& state, CLircdOnLearner& lircd, pid_t& irw)
{
    irw = Spawn({"/usr/bin/irw", lircd.socket});
    if (!lircd.WaitFor([](const CDeviceModel& d) { return d.IsArmed(); }, 5000)) {
        state.SkipWithError("the learner was not armed");
        Stop(irw);
        return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return true;
}

void IdleCpu(benchmark::State& state, bool listening)
{
    if (!Available(state)) return;
    CLircdOnLearner lircd;
    if (!lircd.ok) {
        state.SkipWithError("lircd did not start");
        return;
    }
    pid_t irw = -1;
    if (listening && !StartListener(state, lircd, irw)) return;
    double share = 0;
    for (auto _ : state) {
        const long before = ProcessCpuTicks(lircd.lircd);
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(kIdleSeconds));
        const double wallS = std::chrono::duration<double>(Clock::now() - start).count();
        share = 100.0 * static_cast<double>(ProcessCpuTicks(lircd.lircd) - before) / ::sysconf(_SC_CLK_TCK) / wallS;
    }
    state.counters["lircd_cpu_pct_of_core"] = share;
    Stop(irw);
}

void BM_LircdIdleListening(benchmark::State& state) { IdleCpu(state, true); }
void BM_LircdIdleNoClient(benchmark::State& state) { IdleCpu(state, false); }

// Each iteration: irsend SEND_ONCE, the times of the first byte the model
// receives and of the frame's start command "S", then the wait for the stop.
void SendLatency(benchmark::State& state, bool listening)
{
    if (!Available(state)) return;
    CLircdOnLearner lircd;
    if (!lircd.ok) {
        state.SkipWithError("lircd did not start");
        return;
    }
    pid_t irw = -1;
    if (listening && !StartListener(state, lircd, irw)) return;
    double firstMs = 0, frameMs = 0;
    int sends = 0;
    for (auto _ : state) {
        // Idle line first: the previous key stopped and, without a client,
        // the port let go.
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        lircd.line.WithDevice([](CDeviceModel& d) {
            d.ClearReceived();
            return 0;
        });
        const int startsBefore = lircd.line.WithDevice([](CDeviceModel& d) { return d.Transmission().nStarts; });
        const auto start = Clock::now();
        const pid_t irsend = Spawn({"/usr/bin/irsend", "--device=" + lircd.socket, "SEND_ONCE", "nec-tv", "KEY_POWER"});
        Clock::time_point first{}, frame{};
        while (Clock::now() - start < std::chrono::seconds(5)) {
            const std::string got = lircd.line.WithDevice([](CDeviceModel& d) { return d.Received(); });
            const auto now = Clock::now();
            if (!got.empty() && first == Clock::time_point{}) first = now;
            if (got.find("S\r") != std::string::npos) {
                frame = now;
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        ::waitpid(irsend, nullptr, 0);
        if (frame == Clock::time_point{} ||
            lircd.line.WithDevice([](CDeviceModel& d) { return d.Transmission().nStarts; }) != startsBefore + 1) {
            state.SkipWithError("the key did not reach the learner");
            break;
        }
        firstMs += std::chrono::duration<double, std::milli>(first - start).count();
        frameMs += std::chrono::duration<double, std::milli>(frame - start).count();
        ++sends;
    }
    if (sends > 0) {
        state.counters["first_byte_ms"] = firstMs / sends;
        state.counters["frame_start_ms"] = frameMs / sends;
    }
    Stop(irw);
}

void BM_SendOnceLatencyListening(benchmark::State& state) { SendLatency(state, true); }
void BM_SendOnceLatencyNoClient(benchmark::State& state) { SendLatency(state, false); }

} // namespace

BENCHMARK(BM_LircdIdleListening)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LircdIdleNoClient)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SendOnceLatencyListening)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SendOnceLatencyNoClient)->Iterations(10)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
