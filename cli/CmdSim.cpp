// sim: the learner model on a new pseudo-terminal in real time, its path on
// standard output, a key press on Enter or after a delay, and what the
// device does reported as it happens.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "cli/Interrupt.h"
#include "cli/Options.h"
#include "cli/OutputFile.h"
#include "cli/SimEvents.h"
#include "sim/PtyLine.h"

namespace {

constexpr int kLookEveryMs = 20;

// A built-in signal by name, else a file of durations.
bool LoadSignal(const std::string& signalName, CSimSignal& signal, std::string& error)
{
    if (Signals::Find(signalName, signal)) return true;
    std::string text;
    if (signalName.find('/') == std::string::npos && signalName.find('.') == std::string::npos) {
        error = "no built-in signal '" + signalName + "' (";
        for (const std::string& known : Signals::Names()) error += known + (known == Signals::Names().back() ? "" : ", ");
        error += ") and no such file";
        return false;
    }
    if (!ReadInput(signalName, 1 << 20, text, error)) return false;
    if (!Signals::Parse(text, signal, error)) {
        error = signalName + ": " + error;
        return false;
    }
    if (signal.strName.empty()) signal.strName = signalName;
    return true;
}

void PrintLines(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines) std::printf("%s\n", line.c_str());
    if (!lines.empty()) std::fflush(stdout);
}

} // namespace

int RunSim(const CGlobalOptions& global, const CArgs& args)
{
    COptions options;
    if (int exitCode; !ReadCommandOptions("sim", args, {{"type", true}, {"signal", true}, {"press-after", true}}, 0,
                                          options, exitCode))
        return exitCode;
    std::string error;
    long type = 2;
    if (options.Has("type") && !ParseWhole(options.Get("type"), 1, 2, type))
        return UsageError("sim", "--type takes 1 or 2, not '" + options.Get("type") + "'");
    double pressAfter = -1;
    if (options.Has("press-after") && !ParseSeconds(options.Get("press-after"), pressAfter))
        return UsageError("sim", "--press-after takes a number of seconds, not '" + options.Get("press-after") + "'");
    CSimSignal signal;
    if (!LoadSignal(options.Get("signal", "nec"), signal, error)) return UsageError("sim", error);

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
    PrintNote(global, "simulated learner, type " + std::to_string(type) + ", signal '" + signal.strName + "', on " +
                          line.SlavePath() + "\n  try: irlearner --port " + line.SlavePath() + " detect\n  " +
                          (pressAfter < 0 ? std::string("Enter presses the key") :
                                            "the key is pressed " + options.Get("press-after") + " s after arming; Enter presses it now") +
                          "; Ctrl-C ends the simulator");

    CInterrupt interrupt;
    CSimEvents events;
    for (;;) {
        const int woke = CInterrupt::WaitReadable(watchInput ? STDIN_FILENO : -1, kLookEveryMs);
        if (woke < 0) break;
        if (woke > 0) {
            char buffer[256];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                watchInput = false; // no more input: the delay or Ctrl-C from here on
            } else if (std::string(buffer, static_cast<size_t>(n)).find('\n') != std::string::npos) {
                const bool armed = line.WithDevice([](CDeviceModel& d) {
                    const bool wasArmed = d.IsArmed();
                    d.PressKey(CPtyLine::NowUs());
                    return wasArmed;
                });
                PrintLines({armed ? "key pressed" : "key pressed, but the learner is not armed"});
            }
        }
        PrintLines(line.WithDevice([&](CDeviceModel& d) { return events.Changes(d); }));
    }
    line.Stop();
    PrintNote(global, "simulator stopped");
    return kExitOk;
}
