// sim: the learner model on a new pseudo-terminal in real time, its path on
// standard output, a key press on Enter or after a delay, and what the
// device does reported as it happens.
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "cli/Interrupt.h"
#include "cli/Options.h"
#include "cli/OutputFile.h"
#include "cli/RemoteFile.h"
#include "cli/SimEvents.h"
#include "sim/PtyLine.h"

namespace {

// Runs a simulated learner on a pseudo-terminal until Ctrl-C. RunSim loads the signal, gives it to
// the device model, starts the line and prints its path, and then loops: it wakes for input or
// after this many milliseconds, presses the key on Enter, and prints what CSimEvents finds
// changed. The loop reaches the device only through WithDevice while the line is running. The
// interval bounds how late an event is reported when no input arrives.
constexpr int kLookEveryMs = 20;

// Copies of a file's repeat part a press sends after its intro: a short tap.
constexpr int kFileRepeats = 2;

// A built-in signal by name, else a file in any format the command reads
// (its first key, or the key named after a colon: codes.ir:Power).
// misnamed: the name is neither a built-in signal nor a file name (a usage
// error, where a file that does not read is a failure).
bool LoadSignal(const std::string& signalName, CHeldKey& signal, bool& misnamed, std::string& error)
{
    if (Signals::Find(signalName, signal)) return true;
    misnamed = signalName.find('/') == std::string::npos && signalName.find('.') == std::string::npos;
    if (misnamed) {
        error = "no built-in signal '" + signalName + "' (";
        for (const std::string& known : Signals::Names())
            error += known + (known == Signals::Names().back() ? "" : ", ");
        error += ") and no such file";
        return false;
    }
    std::string path = signalName, keyName;
    std::error_code ec;
    if (const size_t colon = signalName.rfind(':');
        colon != std::string::npos && !std::filesystem::exists(signalName, ec)) {
        path = signalName.substr(0, colon);
        keyName = signalName.substr(colon + 1);
    }
    CLoadedRemote loaded;
    if (!LoadRemote(path, nullptr, loaded, error)) return false;
    const int index = keyName.empty() ? 0 : loaded.remote.IndexOf(keyName);
    if (index < 0) {
        error = path + " has no key '" + keyName + "'; its keys: " + KeyList(loaded.remote);
        return false;
    }
    const ircode::CRemoteKey& key = loaded.remote.keys[static_cast<size_t>(index)];
    signal = CHeldKey{};
    signal.signal = key.Signal();
    signal.nRepeats = signal.signal.HasRepeat() ? kFileRepeats : 0;
    signal.strName = path + (loaded.remote.keys.size() > 1 || !keyName.empty() ? ":" + key.Name() : "");
    return !signal.signal.IsEmpty() || (error = path + ": key '" + key.Name() + "' holds no durations", false);
}

// What one press of the key sends, for the note at the start.
std::string PressText(const CHeldKey& signal)
{
    const size_t pairs = (signal.signal.introUs.size() + 1) / 2, repeat = (signal.signal.repeatUs.size() + 1) / 2;
    if (signal.nRepeats == 0 || repeat == 0) return "each press sends its " + std::to_string(pairs) + " pairs once";
    return "each press sends its " + std::to_string(pairs) + " intro pairs and " + std::to_string(signal.nRepeats) +
           " copies of its " + std::to_string(repeat) + " repeat pairs";
}

std::atomic<bool> s_bPressRequested{false};

void OnPressSignal(int) { s_bPressRequested = true; }

// A terminal is read only by its foreground job: a simulator started with `&`
// reads no keys (reading would stop it) until it is brought to the front.
bool InputIsOurs()
{
    if (!::isatty(STDIN_FILENO)) return true;
    const pid_t front = ::tcgetpgrp(STDIN_FILENO);
    return front < 0 || front == ::getpgrp();
}

// Flushes after each batch, because standard output is buffered when it goes to a pipe and the
// events would then show up late. An empty batch, the usual case between events, costs nothing.
void PrintLines(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines) std::printf("%s\n", line.c_str());
    if (!lines.empty()) std::fflush(stdout);
}

int RunSim(const CGlobalOptions& global, const COptions& options)
{
    std::string error;
    long type = 2;
    if (options.Has("type") && !ParseWhole(options.Get("type"), 1, 2, type))
        return UsageError("sim", "--type takes 1 or 2, not '" + options.Get("type") + "'");
    double pressAfter = -1;
    if (options.Has("press-after") && !ParseSeconds(options.Get("press-after"), pressAfter))
        return UsageError("sim", "--press-after takes a number of seconds, not '" + options.Get("press-after") + "'");
    CHeldKey signal;
    if (bool misnamed = false; !LoadSignal(options.Get("signal", "nec"), signal, misnamed, error)) {
        if (misnamed) return UsageError("sim", error);
        PrintError(error);
        return kExitFailure;
    }

    CDeviceModel device(static_cast<int>(type));
    device.SetSignal(signal, pressAfter < 0 ? -1 : static_cast<int>(pressAfter * 1000 + 0.5));
    CPtyLine line(device);
    if (!line.Start()) {
        PrintError("cannot open a pseudo-terminal: " + std::string(std::strerror(errno)));
        return kExitFailure;
    }
    std::printf("%s\n", line.SlavePath().c_str());
    std::fflush(stdout);
    bool watchInput = true;
    CHeldKey known;
    const bool builtIn = Signals::Find(options.Get("signal", "nec"), known);
    PrintNote(global, "simulated learner, type " + std::to_string(type) + ", signal '" + signal.strName + "'" +
                          (builtIn ? "" : " (" + PressText(signal) + ")") + ", on " + line.SlavePath() +
                          "\n  try: irlearner --port " + line.SlavePath() + " detect\n  " +
                          (pressAfter < 0 ? std::string("Enter (or SIGUSR1) presses the key")
                                          : "the key is pressed " + options.Get("press-after") +
                                                " s after arming; Enter (or SIGUSR1) presses it now") +
                          "; Ctrl-C ends the simulator");

    // SIGUSR1 presses the key of a simulator that has no terminal to read
    // (`kill -USR1 %1`); a read that races a move to the background fails
    // with EIO rather than stopping the simulator.
    struct sigaction press = {};
    press.sa_handler = OnPressSignal;
    ::sigaction(SIGUSR1, &press, nullptr);
    std::signal(SIGTTIN, SIG_IGN);
    const auto pressKey = [&line] {
        const bool armed = line.WithDevice([](CDeviceModel& d) {
            const bool wasArmed = d.IsArmed();
            d.PressKey(CPtyLine::NowUs());
            return wasArmed;
        });
        PrintLines({armed ? "key pressed" : "key pressed, but the learner is not armed"});
    };
    // A line that names a signal (a built-in one, FILE or FILE:KEY) makes it
    // the key pressed from then on, and presses it: one simulator plays a
    // remote of several keys.
    const auto pressNamed = [&](const std::string& name) {
        CHeldKey named;
        std::string why;
        if (bool misnamed = false; !LoadSignal(name, named, misnamed, why)) {
            PrintLines({"no key pressed: " + why});
            return;
        }
        line.WithDevice([&](CDeviceModel& d) {
            d.SetSignal(named, pressAfter < 0 ? -1 : static_cast<int>(pressAfter * 1000 + 0.5));
            return 0;
        });
        pressKey();
    };
    std::string typed;
    CSimEvents events;
    for (;;) {
        const int woke = CInterrupt::WaitReadable(watchInput && InputIsOurs() ? STDIN_FILENO : -1, kLookEveryMs);
        if (woke < 0) break;
        if (s_bPressRequested.exchange(false)) pressKey();
        if (woke > 0) {
            char buffer[256];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n == 0 || (n < 0 && errno != EIO && errno != EINTR)) {
                watchInput = false; // no more input: the delay, SIGUSR1 or Ctrl-C from here on
            } else if (n > 0) {
                typed.append(buffer, static_cast<size_t>(n));
                for (size_t end; (end = typed.find('\n')) != std::string::npos; typed.erase(0, end + 1)) {
                    std::string name = typed.substr(0, end);
                    name.erase(0, name.find_first_not_of(" \t\r"));
                    name.erase(name.find_last_not_of(" \t\r") + 1);
                    if (name.empty())
                        pressKey();
                    else
                        pressNamed(name);
                }
            }
        }
        PrintLines(line.WithDevice([&](CDeviceModel& d) { return events.Changes(d); }));
    }
    line.Stop();
    PrintNote(global, "simulator stopped");
    return kExitOk;
}

constexpr COptionSpec kOptions[] = {
    {"type", 0, EArgKind::Choice, "T", "1 or 2 (default 2)", "1 2"},
    {"signal", 0, EArgKind::Signal, "S",
     "a built-in signal (nec, nec-single, rc5, sony12, unmodulated,\n"
     "long, many-durations; default nec) or a file any command reads\n"
     "(durations, bare or +mark -space, after an optional line\n"
     "\"carrier=<Hz> duty=<0..1>\"; mode2, Pronto, .ir, JSON, ...):\n"
     "its first key, or FILE:KEY"},
    {"press-after", 0, EArgKind::Seconds, "S", "press the key S seconds after each arming"},
};

} // namespace

extern const CCommand g_cmdSim = {
    "sim",
    "run a simulated learner on a new pseudo-terminal",
    "sim [--type 1|2] [--signal NAME|FILE] [--press-after SECONDS]",
    "\n"
    "Runs the learner model on a new pseudo-terminal in real time and prints its\n"
    "path on the first line of standard output; talk to it from another terminal\n"
    "with `irlearner --port PATH ...`. While armed it \"presses the key\" of the\n"
    "signal after --press-after seconds, or when Enter is pressed here. It reports\n"
    "what the device does (armed, captured, sending, stopped) as it happens.\n"
    "A line that names a signal (as --signal does) presses that key, and it is\n"
    "the key pressed from then on: one simulator plays a remote of many keys.\n"
    "Started in the background (`irlearner sim &`) it reads no keys; SIGUSR1\n"
    "presses the key then (`kill -USR1 %1`). Ctrl-C ends it.\n",
    kOptions,
    EArgKind::None,
    0,
    "",
    "  irlearner sim --signal rc5 --press-after 1\n",
    RunSim,
};
