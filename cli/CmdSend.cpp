// send: a code from a file of any known format (one key of a remote, or the
// file's only code), turned into a learned code and sent continuously until
// Enter, Ctrl-C or --seconds, then stopped.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "cli/Interrupt.h"
#include "cli/Options.h"
#include "cli/OutputFile.h"
#include "cli/Session.h"
#include "cli/core/SubFnCopy.h"
#include "ircode/CodeBuilder.h"
#include "ircode/formats/Format.h"
#include "ircode/formats/KeySignal.h"

namespace {

// Reads the code to send: a file of any registered format, with one code or
// with the key named. Says which format it took, and why others refused.
bool ReadCodeToSend(const std::string& source, const std::string& keyName, CRemoteKey& key, std::string& format,
                    int& exitCode)
{
    std::string input, error;
    if (!ReadInput(source, kMaxFormatBytes, input, error)) {
        exitCode = CInterrupt::Requested() ? kExitCancelled : kExitFailure;
        if (exitCode == kExitFailure) PrintError(error);
        return false;
    }
    const std::string name = source == "-" ? "standard input" : source;
    CRemote remote;
    CReadChoice choice;
    if (!ReadAnyFormat(input, source, remote, choice, error)) {
        PrintError(name + ": " + error);
        exitCode = kExitUsage;
        return false;
    }
    format = "read " + name + " as " + choice.pFormat->pszName + " (" + choice.strWhy + ")";
    for (const std::string& refusal : choice.refusals) format += "; not as " + refusal;
    auto keyList = [&]() {
        std::string list;
        for (const std::string& each : remote.KeyNames()) list += (list.empty() ? "" : ", ") + each;
        return list;
    };
    if (keyName.empty()) {
        if (remote.keys.size() != 1) {
            PrintError(name + " holds " + std::to_string(remote.keys.size()) + " keys; name one: " + keyList());
            exitCode = kExitUsage;
            return false;
        }
        key = remote.keys[0];
        return true;
    }
    const int index = remote.IndexOf(keyName);
    if (index < 0) {
        PrintError(name + " has no key '" + keyName + "'; its keys: " + keyList());
        exitCode = kExitUsage;
        return false;
    }
    key = remote.keys[static_cast<size_t>(index)];
    return true;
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
    if (options.positional.empty())
        return UsageError("send", "name one code file (or a remote and a key), or - for standard input");
    const std::string source = options.positional[0];
    const std::string keyName = options.positional.size() > 1 ? options.positional[1] : "";
    long frameByte = 0;
    if (options.Has("frame-byte") && !ParseWhole(options.Get("frame-byte"), 0, 255, frameByte))
        return UsageError("send", "--frame-byte takes a number from 0 to 255, not '" + options.Get("frame-byte") + "'");
    double seconds = 0;
    const bool timed = options.Has("seconds");
    if (timed && !ParseSeconds(options.Get("seconds"), seconds))
        return UsageError("send", "--seconds takes a number of seconds, not '" + options.Get("seconds") + "'");

    CRemoteKey key;
    std::string format;
    if (int exitCode; !ReadCodeToSend(source, keyName, key, format, exitCode)) return exitCode;
    if (!options.Has("frame-byte")) frameByte = key.nFrameByte;
    const std::string name = source == "-" ? "standard input" : source;
    CLearnedCode code;
    CBuildReport report;
    if (!LearnedOfKey(key, CProtocolSet::Shipped(), code, error, &report)) {
        PrintError(name + ": " + key.Name() + ": " + error);
        return kExitFailure;
    }
    PrintNote(global, format);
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
    "send a code, or one key of a remote, until Enter, Ctrl-C or --seconds",
    "[--port N|PATH] send FILE|- [KEY] [--frame-byte N] [--seconds S]",
    "\n"
    "Reads a code from FILE or standard input (-) in any format irlearner reads\n"
    "(see `irlearner convert --help`; the content decides, the name is a hint),\n"
    "the key named KEY where the file holds a remote, turns it into the learner's\n"
    "timing table and sends it continuously until Enter is pressed, Ctrl-C, or S\n"
    "seconds have passed. It says which format it read the file as.\n"
    "A code with more than 15 distinct durations has its near-equal durations\n"
    "grouped the way the learner groups a capture.\n",
    kOptions,
    EArgKind::File,
    2,
    "",
    "  irlearner send power.hex --seconds 2\n"
    "  irlearner send tv.ir Power\n",
    true,
    RunSend,
};
