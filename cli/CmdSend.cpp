// send: a Pronto hex code, turned into a learned code and sent continuously
// until Enter, Ctrl-C or --seconds, then stopped.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "cli/Interrupt.h"
#include "cli/Options.h"
#include "cli/OutputFile.h"
#include "cli/Session.h"
#include "cli/SubFnCopy.h"
#include "ircode/CodeBuilder.h"
#include "ircode/formats/Pronto.h"

namespace {

constexpr std::size_t kMaxCodeBytes = 1 << 20;

// The learn command's JSON carries the code in its "pronto" member; any
// other text is taken as the Pronto words themselves.
std::string ProntoText(const std::string& input)
{
    const size_t key = input.find("\"pronto\"");
    if (input.find('{') == std::string::npos || key == std::string::npos) return input;
    size_t at = input.find(':', key);
    if (at == std::string::npos) return input;
    at = input.find('"', at);
    const size_t end = at == std::string::npos ? at : input.find('"', at + 1);
    if (end == std::string::npos) return input;
    return input.substr(at + 1, end - at - 1);
}

// Waits until the transmission is to stop: the time is up, Ctrl-C, or a line
// (or the end) on standard input when it is watched.
void WaitForStop(bool watchInput, bool timed, double seconds)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(static_cast<long long>(seconds * 1000 + 0.5));
    for (;;) {
        int timeoutMs = -1;
        if (timed) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            timeoutMs = left > 0 ? static_cast<int>(left) : 0;
        }
        if (CInterrupt::WaitReadable(watchInput ? STDIN_FILENO : -1, timeoutMs) <= 0) return;
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) return; // end of input
        if (std::memchr(buffer, '\n', static_cast<size_t>(n))) return;
    }
}

int RunSend(const CGlobalOptions& global, const COptions& options)
{
    std::string error;
    if (options.positional.size() != 1) return UsageError("send", "name one code file, or - for standard input");
    const std::string source = options.positional[0];
    long frameByte = 0;
    if (options.Has("frame-byte") && !ParseWhole(options.Get("frame-byte"), 0, 255, frameByte))
        return UsageError("send", "--frame-byte takes a number from 0 to 255, not '" + options.Get("frame-byte") + "'");
    double seconds = 0;
    const bool timed = options.Has("seconds");
    if (timed && !ParseSeconds(options.Get("seconds"), seconds))
        return UsageError("send", "--seconds takes a number of seconds, not '" + options.Get("seconds") + "'");

    std::string input;
    if (!ReadInput(source, kMaxCodeBytes, input, error)) {
        if (CInterrupt::Requested()) return kExitCancelled;
        PrintError(error);
        return kExitFailure;
    }
    const std::string name = source == "-" ? "standard input" : source;
    CProntoCode pronto;
    if (!ParsePronto(ProntoText(input), pronto, error)) {
        PrintError(name + ": " + error);
        return kExitUsage;
    }
    CTimedCode timedCode;
    CLearnedCode code;
    CBuildReport report;
    if (!ProntoToTimed(pronto, timedCode, error) || !BuildLearnedCode(timedCode, code, error, &report)) {
        PrintError(name + ": " + error);
        return kExitFailure;
    }
    if (report.bGrouped)
        PrintNote(global, "grouped " + std::to_string(report.nDistinctBefore) + " distinct durations into " +
                              std::to_string(code.timingTable.size()) + ", as the learner groups a capture");

    CLearnerSession session(global);
    session.LoadPreferences();
    if (!session.ChoosePort()) return kExitUsage;
    if (!session.Open()) return kExitFailure;
    CIrLearner& learner = session.Learner();
    const std::unique_ptr<CIrSubFnObj> subFn = ToSubFn(code);
    if (!learner.DAVOK_StartTestContinuous(subFn.get(), static_cast<int>(frameByte)))
        return session.Fail(learner.m_nLastError);

    // Enter stops it where standard input is a person's (or was not used up
    // by the code itself); a script that gives a time and no terminal is not
    // cut short by an empty input.
    const bool watchInput = source != "-" && (::isatty(STDIN_FILENO) || !timed);
    std::string how = watchInput ? "Enter or Ctrl-C stops it" : "Ctrl-C stops it";
    if (timed) how = "for " + options.Get("seconds") + " s; " + how;
    PrintNote(global, "sending: carrier " + DescribeCarrier(code.nCarrierCode) + ", " +
                          std::to_string(code.nIntroPairs) + " intro + " + std::to_string(code.nRepeatPairs) +
                          " repeat pairs (" + how + ")");
    WaitForStop(watchInput, timed, seconds);
    if (!learner.DAVOK_StopTestContinuous()) return session.Fail(learner.m_nLastError);
    PrintNote(global, "stopped");
    return kExitOk;
}

constexpr COptionSpec kOptions[] = {
    {"frame-byte", 0, EArgKind::Number, "N", "the frame byte the learner sends with the code (0-255, default 0)"},
    {"seconds", 0, EArgKind::Seconds, "S", "stop after S seconds"},
};

} // namespace

extern const CCommand g_cmdSend = {
    "send",
    "send a Pronto hex code until Enter, Ctrl-C or --seconds",
    "[--port N|PATH] send FILE|- [--frame-byte N] [--seconds S]",
    "\n"
    "Reads a Pronto hex code (learned 0000 or unmodulated 0100 format) from FILE or\n"
    "standard input (-), turns it into the learner's timing table and sends it\n"
    "continuously until Enter is pressed, Ctrl-C, or S seconds have passed.\n"
    "A code with more than 15 distinct durations has its near-equal durations\n"
    "grouped the way the learner groups a capture.\n",
    kOptions,
    EArgKind::File,
    1,
    "",
    "  irlearner send power.hex --seconds 2\n",
    true,
    RunSend,
};
