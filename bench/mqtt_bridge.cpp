// irlearner mqtt between mosquitto (on a free loopback port) and the learner
// model on a pseudo-terminal, with an MQTT client in this process: from the
// learner's capture report (its prompt) to the receiver's message at the
// client, from a command published to its first byte on the serial line
// (the learner armed), the bridge's processor share at rest over 10 s, and
// its resident memory. Targets: 20 ms median, 20 ms median, 0.5 % of a
// core, 20 MB.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "mqtt/MqttLink.h"
#include "sim/DeviceModel.h"
#include "sim/PtyLine.h"
#include "tests/support/ProcessTime.h"

// Measures the bridge as a separate process between two ends that this process holds: the serial
// line's model and a client of the broker. CRig::Up starts the parts in the order they depend on
// each other, and its destructor takes them down. BM_MqttBridge then presses keys on the model and
// watches the client's message count, publishes commands and watches the bytes the model receives,
// and finally reads the resting bridge's figures from /proc. Both directions are timed with
// CPtyLine::NowUs, so times taken in the callback and in the polling loops can be subtracted. A
// sample that fails ends its loop early, and the short sample vector later turns the run into an
// error.
extern char** environ;

namespace {

constexpr int kSamples = 30;
constexpr int kIdleSeconds = 10;
const std::string kBase = "irlearner/bench";

// Starts a program with its output discarded and returns its pid, or -1 when it could not be
// started. The first element must be a full path, because posix_spawn does not search PATH. The
// argument pointers refer to the caller's strings, which outlive the call.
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

// The guard matters because kill treats 0 and -1 as whole groups of processes, and -1 is what a
// failed Spawn leaves behind. The wait blocks until the child has exited, so its files are no
// longer in use afterwards.
void Stop(pid_t pid)
{
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

// Binds to port 0, which makes the kernel choose an unused port, and reads the choice back with
// getsockname. Returns 0 if either call fails.
int FreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

long ResidentKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    // The value follows the label as padding, a number and a unit: stol skips the padding and
    // stops at the unit, so "VmRSS:   5120 kB" gives 5120.
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// Takes a copy, so sorting leaves the caller's samples in order. For an even count it returns the
// upper of the two middle values: with 30 samples, index 15, the 16th smallest. An empty set gives
// -1.
double Median(std::vector<double> values)
{
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Receiver messages as they arrive, on this process's clock.
class CArrivals : public IMqttHandler {
public:
    std::atomic<int> nConnected{0}, nMessages{0};
    std::atomic<std::int64_t> nLastUs{0};
    void OnConnected() override { ++nConnected; }
    void OnMessage(const std::string&, const std::string&, bool) override
    {
        // The time is stored before the count goes up, so a loop that sees the new count also
        // reads this message's time.
        nLastUs.store(CPtyLine::NowUs());
        ++nMessages;
    }
};

// The broker, the learner model, the bridge and a client.
struct CRig {
    CDeviceModel device{2};
    // Holds on to the device above, which must therefore be declared first and destroyed last.
    CPtyLine line{device};
    std::string strDir;
    pid_t nBroker = -1, nBridge = -1;
    CArrivals arrivals;
    std::unique_ptr<CMqttLink> client;

    // On failure returns false with the reason in why; whatever had started by then is stopped by
    // the destructor.
    bool Up(std::string& why)
    {
        char pattern[] = "/tmp/irlearner-bench-XXXXXX";
        if (!::mkdtemp(pattern) || !line.Start()) return (why = "no folder or pty", false);
        strDir = pattern;
        const int port = FreePort();
        const passwd* user = ::getpwuid(::getuid());
        // The stream is a temporary, so the file is written and closed at the end of this
        // statement, before the broker reads it. Naming the current user keeps a mosquitto started
        // as root from switching to another account.
        std::ofstream(strDir + "/mosquitto.conf")
            << "listener " << port << " 127.0.0.1\nallow_anonymous true\npersistence false\nuser "
            << (user ? user->pw_name : "root") << "\n";
        for (const char* path : {"/usr/sbin/mosquitto", "/usr/bin/mosquitto"})
            if (::access(path, X_OK) == 0) nBroker = Spawn({path, "-c", strDir + "/mosquitto.conf"});
        if (nBroker < 0) return (why = "mosquitto is not installed (scripts/setup.sh installs it)", false);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        CHeldKey key;
        Signals::Find("nec", key);
        line.WithDevice([&](CDeviceModel& d) {
            d.SetSignal(key, -1);
            return 0;
        });
        ::mkdir((strDir + "/remotes").c_str(), 0700);
        nBridge = Spawn({IRLEARNER_CLI_PATH, "--quiet", "--profile", strDir + "/profile.ini", "--port",
                         line.SlavePath(), "mqtt", "--broker", "mqtt://127.0.0.1:" + std::to_string(port), "--remotes",
                         strDir + "/remotes", "--id", "bench"});
        CMqttSettings settings;
        settings.address = {"127.0.0.1", port, false};
        settings.strClientId = "irlearner-bench-client";
        client = std::make_unique<CMqttLink>(settings, arrivals);
        if (!client->Start(why)) return false;
        // Waits up to 5 s (500 polls of 10 ms) for the connection before subscribing.
        for (int i = 0; i < 500 && arrivals.nConnected == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        client->Subscribe(kBase + "/receiver");
        if (!WaitArmed()) return (why = "the learner was not armed", false);
        return true;
    }

    bool Armed()
    {
        return line.WithDevice([](CDeviceModel& d) { return d.IsArmed(); });
    }
    bool WaitArmed()
    {
        // Gives up after about 10 s. The state is read once more after the loop, so arming during
        // the last sleep still counts.
        for (int i = 0; i < 1000 && !Armed(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return Armed();
    }

    ~CRig()
    {
        // The client goes first, then the bridge, then the broker they both used. The line is
        // stopped only after the bridge on its other end has exited, and the folder goes last
        // because the processes keep their files there.
        if (client) client->Stop(500);
        Stop(nBridge);
        Stop(nBroker);
        line.Stop();
        if (!strDir.empty()) std::system(("rm -rf '" + strDir + "'").c_str());
    }
};

void BM_MqttBridge(benchmark::State& state)
{
    CRig rig;
    std::string why;
    if (!rig.Up(why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    std::vector<double> reportMs, readOutMs, commandMs;
    double idlePct = 0;
    long residentKb = 0;
    for (auto _ : state) {
        // Capture report to message: the device reports the capture (its
        // prompt) when the key's signal is over; the learner then reads the
        // capture out over the line and analyses it before the bridge
        // publishes.
        CHeldKey key;
        Signals::Find("nec", key);
        long long signalUs = 0;
        // The total length of the signal, which places its end, and so the capture report, at
        // pressUs + signalUs.
        for (int us : key.HeldUs()) signalUs += us;
        for (int i = 0; i < kSamples; ++i) {
            if (!rig.WaitArmed()) break;
            const int before = rig.arrivals.nMessages;
            const std::int64_t pressUs = CPtyLine::NowUs();
            // Clearing the log and pressing the key in one call means the search below finds only
            // bytes that belong to this press.
            rig.line.WithDevice([pressUs](CDeviceModel& d) {
                d.ClearReceived();
                d.PressKey(pressUs);
                return 0;
            });
            // The read-out ends with the timed report the host asks for with
            // T: its last byte before the host's next escape.
            std::int64_t lastBusy = 0, readOutEnd = 0;
            // Sleeping 100 us a turn, this gives up after 10 s at the earliest.
            for (int spin = 0; spin < 100000 && rig.arrivals.nMessages == before; ++spin) {
                rig.line.WithDevice([&](CDeviceModel& d) {
                    const std::string& received = d.Received();
                    // Nothing is tracked until a T or Q has arrived. From then on lastBusy moves
                    // forward while the device still has output due, and the first escape after
                    // that command freezes it as readOutEnd, accurate to about one poll.
                    const size_t timed = received.find_first_of("TQ");
                    if (timed == std::string::npos || readOutEnd != 0) return 0;
                    if (received.find('\x1b', timed) != std::string::npos)
                        readOutEnd = lastBusy;
                    else if (d.NextDueUs() != INT64_MAX)
                        lastBusy = CPtyLine::NowUs();
                    return 0;
                });
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
            // Exactly one message must have come: none means a timeout, and two would leave
            // nLastUs belonging to the wrong one.
            if (rig.arrivals.nMessages != before + 1 || readOutEnd == 0) break;
            // For example, a press at 1,000,000 us with a signal of 67,500 us and a message at
            // 1,085,000 us gives 17.5 ms.
            reportMs.push_back((rig.arrivals.nLastUs - (pressUs + signalUs)) / 1000.0);
            readOutMs.push_back((rig.arrivals.nLastUs - readOutEnd) / 1000.0);
        }
        // Command to first byte, the learner armed.
        const std::string command = "{\"timings\": [9000, -4500, 560, -560, 560], \"modulation\": 38000}";
        for (int i = 0; i < kSamples; ++i) {
            if (!rig.WaitArmed()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // Taken after the pause, so bytes left over from arming are cleared and cannot pass
            // for the command's first byte. The stop count is read in the same call for the wait
            // at the end of the sample.
            const int stops = rig.line.WithDevice([](CDeviceModel& d) {
                d.ClearReceived();
                return d.Transmission().nStops;
            });
            const std::int64_t sentUs = CPtyLine::NowUs();
            rig.client->Publish(kBase + "/emitter/send", command, false);
            std::int64_t firstUs = 0;
            for (int spin = 0; spin < 100000 && firstUs == 0; ++spin) {
                if (rig.line.WithDevice([](CDeviceModel& d) { return !d.Received().empty(); }))
                    firstUs = CPtyLine::NowUs();
                else
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
            if (firstUs == 0) break;
            commandMs.push_back((firstUs - sentUs) / 1000.0);
            // Waits up to about 5 s for the transmission to stop, so the next sample does not
            // begin in the middle of this one.
            for (int spin = 0; spin < 1000; ++spin) {
                if (rig.line.WithDevice([&](CDeviceModel& d) { return d.Transmission().nStops > stops; })) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        // At rest: armed, nothing pressed, nothing sent.
        rig.WaitArmed();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const long ticks = ProcessCpuTicks(rig.nBridge);
        std::this_thread::sleep_for(std::chrono::seconds(kIdleSeconds));
        // Ticks to percent: at 100 ticks a second, 5 ticks over 10 s are 0.5 % of a core, and one
        // tick is the smallest step, 0.1 %.
        idlePct = 100.0 * double(ProcessCpuTicks(rig.nBridge) - ticks) / double(::sysconf(_SC_CLK_TCK)) / kIdleSeconds;
        residentKb = ResidentKb(rig.nBridge);
    }
    // Also protects the max_element calls below, which must not be dereferenced on an empty
    // vector; readOutMs always grows together with reportMs.
    if (reportMs.size() != kSamples || commandMs.size() != kSamples) {
        state.SkipWithError("a press or a command did not come through");
        return;
    }
    state.counters["report_to_message_median_ms"] = Median(reportMs);
    state.counters["read_out_end_to_message_median_ms"] = Median(readOutMs);
    state.counters["read_out_end_to_message_max_ms"] = *std::max_element(readOutMs.begin(), readOutMs.end());
    state.counters["command_to_first_byte_median_ms"] = Median(commandMs);
    state.counters["command_to_first_byte_max_ms"] = *std::max_element(commandMs.begin(), commandMs.end());
    state.counters["idle_cpu_pct_of_core"] = idlePct;
    state.counters["resident_mb"] = residentKb / 1024.0;
}
// One iteration already takes all the samples. The vectors live outside the loop, so a second one
// would add to them and fail the size check.
BENCHMARK(BM_MqttBridge)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
