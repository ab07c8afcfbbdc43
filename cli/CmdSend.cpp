// send: a code from a file of any known format (one key of a remote, or the
// file's only code), turned into a learned code and sent continuously until
// Enter, Ctrl-C or --seconds, then stopped.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "cli/Interrupt.h"
#include "cli/Options.h"
#include "cli/OutputFile.h"
#include "cli/SendProtocol.h"
#include "cli/Session.h"
#include "cli/ToggleState.h"
#include "fnmodel/SubFnCopy.h"
#include "ircode/CodeBuilder.h"
#include "ircode/formats/Format.h"
#include "ircode/formats/KeySignal.h"
#include "session/SendTiming.h"

using namespace ircode;

namespace {

// Reads the code to send: a file of any registered format, with one code or
// with the key named. Says which format it took, and why others refused.
bool ReadCodeToSend(const std::string& source, const std::string& keyName, CRemoteKey& key, std::string& format,
                    int& exitCode)
{
    // Works in three steps: read the input, find its format, pick the key. Every false return sets
    // exitCode, and all but an interrupted read have printed their error, so the caller only
    // passes the code on. On success exitCode is not written and must not be read.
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
        exitCode = kExitFailure; // what a file holds is no usage error
        return false;
    }
    // pFormat is used only after ReadAnyFormat has succeeded. RunSend prints this text once the
    // key has also been turned into a code, so a failed run shows just its error.
    format = "read " + name + " as " + choice.pFormat->pszName + " (" + choice.strWhy + ")";
    for (const std::string& refusal : choice.refusals) format += "; not as " + refusal;
    auto keyList = [&]() {
        std::string list;
        for (const std::string& each : remote.KeyNames()) list += (list.empty() ? "" : ", ") + each;
        return list;
    };
    if (keyName.empty()) {
        // A file without keys is refused here too, which is what makes keys[0] below valid.
        if (remote.keys.size() != 1) {
            PrintError(name + " holds " + std::to_string(remote.keys.size()) + " keys; name one: " + keyList());
            exitCode = kExitUsage;
            return false;
        }
        key = remote.keys[0];
        return true;
    }
    const int index = remote.IndexOf(keyName);
    // The test has to precede the cast to size_t, which would turn a negative index into a huge
    // one.
    if (index < 0) {
        PrintError(name + " has no key '" + keyName + "'; its keys: " + keyList());
        exitCode = kExitUsage;
        return false;
    }
    key = remote.keys[static_cast<size_t>(index)];
    return true;
}

// "20 -> 39, 21 -> 39, ..." for the refusal.
std::string DescribeMoves(const std::vector<std::pair<unsigned, unsigned>>& moves)
{
    // Ten moves give the first eight pairs and then ", ... (10 in all)"; eight or fewer are
    // written in full.
    constexpr size_t kShown = 8;
    std::string text;
    for (size_t i = 0; i < moves.size() && i < kShown; ++i)
        text += (i ? ", " : "") + std::to_string(moves[i].first) + " -> " + std::to_string(moves[i].second);
    if (moves.size() > kShown) text += ", ... (" + std::to_string(moves.size()) + " in all)";
    return text;
}

// How often a send looks at the line while the learner transmits: an
// unplugged adapter shows as a failed read, and nothing else reads then.
constexpr int kLineCheckMs = 200;

// Waits until the transmission is to stop: the time is up, Ctrl-C, or a line
// (or the end) on standard input when it is watched. False when the learner
// went away meanwhile.
bool WaitForStop(const CLineWatch& watch, bool watchInput, bool timed, double seconds)
{
    using Clock = std::chrono::steady_clock;
    // Adding 0.5 rounds to the nearest millisecond: 1.2346 s gives 1234.6 + 0.5 = 1235.1, cut to
    // 1235. A steady clock keeps the deadline independent of changes to the system time. When
    // timed is false the value is not used.
    const auto deadline = Clock::now() + std::chrono::milliseconds(static_cast<long long>(seconds * 1000 + 0.5));
    for (;;) {
        int timeoutMs = kLineCheckMs;
        if (timed) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return true;
            // The wait is cut to the time left so that the last one does not overshoot: 450 ms are
            // waited as 200, 200 and about 50.
            timeoutMs = static_cast<int>(std::min<long long>(left, kLineCheckMs));
        }
        // With -1 standard input is left alone, and just the timeout or Ctrl-C ends the wait.
        const int ready = CInterrupt::WaitReadable(watchInput ? STDIN_FILENO : -1, timeoutMs);
        if (ready < 0) return true;
        if (ready == 0) {
            vptReadChar(); // the device says nothing while it sends: only a fault matters
            if (watch.LineGone()) return false;
            continue;
        }
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) return true; // end of input
        // Text without a newline is read and dropped, so typing alone does not stop the send.
        if (std::memchr(buffer, '\n', static_cast<size_t>(n))) return true;
    }
}

// Checks the options, brings the code into the learner's form, and only then opens the learner, so
// a refusal before that leaves the device untouched. repeats carries the mode through all of it:
// -1 sends until stopped or until --seconds is up, 0 sends one frame, and N sends the frame and N
// repeats.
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
    long repeats = -1; // -1: until stopped
    if (options.Has("count") && !ParseWhole(options.Get("count"), 0, 100000, repeats))
        return UsageError("send",
                          "--count takes a number of repeats from 0 to 100000, not '" + options.Get("count") + "'");
    // --once is the same as --count 0. Overwriting repeats does no harm when both are given, as
    // the next test refuses that pair.
    if (options.Has("once")) repeats = 0;
    // Each option given adds 1: --seconds with --once makes 1 + 1 + 0 = 2 and is refused.
    if (int(timed) + int(options.Has("once")) + int(options.Has("count")) > 1)
        return UsageError("send", "--seconds, --once and --count exclude each other");
    // With no person at standard input to press Enter, the end of a script's
    // input is no signal to stop: the code is sent once.
    const bool inputIsPerson = source != "-" && ::isatty(STDIN_FILENO);
    // Only the open-ended mode changes; --seconds and --count keep their meaning. A code read from
    // - counts as no person even at a terminal, because standard input was used for the code.
    if (!timed && repeats < 0 && !inputIsPerson) repeats = 0;

    CRemoteKey key;
    std::string format;
    if (int exitCode; !ReadCodeToSend(source, keyName, key, format, exitCode)) return exitCode;
    // The key's own frame byte can be taken only now that the key is known, and it gives way to
    // the option.
    if (!options.Has("frame-byte")) frameByte = key.nFrameByte;
    const std::string name = source == "-" ? "standard input" : source;
    CLearnedCode code;
    CBuildReport report;
    // report describes how this step grouped the durations: farMoves decides the refusal below and
    // bGrouped the note after it.
    if (!LearnedOfKey(key, CommandProtocols(), code, error, &report)) {
        PrintError(name + ": " + key.Name() + ": " + error);
        return kExitFailure;
    }
    PrintNote(global, format);
    // Frames sent back to back need the gap the capture never measured.
    CTimedCode gapped;
    // Only keys marked as learned get a gap added. The result is in timed form, so it is built
    // into a learned code again and takes the place of code for everything that follows.
    if (std::string note; key.learned && TimedWithGap(code, CommandProtocols(), gapped, note)) {
        if (!BuildLearnedCode(gapped, code, error)) {
            PrintError(name + ": " + key.Name() + ": " + error);
            return kExitFailure;
        }
        PrintNote(global, key.Name() + ": " + note);
    }
    if (!key.Signal().endingUs.empty())
        PrintNote(global, key.Name() + ": its ending (sent once after the key is released) is not sent: the learner "
                                       "sends an intro and a repeat");
    // --force does not alter the code; it only lets the grouped durations through.
    if (!report.farMoves.empty() && !options.Has("force")) {
        PrintError(name + ": grouping its " + std::to_string(report.nDistinctBefore) + " distinct durations into " +
                   std::to_string(code.timingTable.size()) + " would move " + std::to_string(report.farMoves.size()) +
                   " of them by more than 12.5 % (in carrier periods: " + DescribeMoves(report.farMoves) +
                   "), and the learner would send a distorted signal; --force "
                   "sends it anyway");
        return kExitFailure;
    }
    CSendAdjustment adjustment;
    // A false result does not stop the send: the reason becomes a note and the code goes out as
    // learned. This comes before KeepOneFrame, so the single frame is taken from the adjusted
    // code.
    if (!AdjustForProtocol(code, options.Has("as-learned"), adjustment, error))
        PrintNote(global, "sent as learned: " + error);
    if (!adjustment.strNote.empty()) PrintNote(global, adjustment.strNote);
    // repeats is also 0 when nobody is at standard input and no option says more. If the code
    // cannot be brought down to one frame, nothing is sent.
    if (repeats == 0 && !KeepOneFrame(code, error)) {
        PrintError(name + ": " + key.Name() + ": " + error);
        return kExitFailure;
    }
    if (report.bGrouped)
        PrintNote(global, "grouped " + std::to_string(report.nDistinctBefore) + " distinct durations into " +
                              std::to_string(code.timingTable.size()) + ", as the learner groups a capture");

    CLearnerSession session(global);
    if (const int failure = session.Prepare(); failure != kExitOk) return failure;
    if (!session.Open()) return kExitFailure;
    CIrLearner& learner = session.Learner();
    // subFn owns the converted copy until RunSend returns, so the pointer handed to the learner
    // stays valid for the whole transmission.
    const std::unique_ptr<CIrSubFnObj> subFn = ToSubFn(code);
    if (!learner.DAVOK_StartTestContinuous(subFn.get(), static_cast<int>(frameByte)))
        return session.Fail(learner.m_nLastError);
    // Stored only after the start succeeded, so a send that never began does not use up a flip. By
    // now the code is being sent, so a failure here is a note and not an error.
    if (!adjustment.strToggleKey.empty() && !StoreToggle(adjustment.strToggleKey, adjustment.nToggle, error))
        PrintNote(global, "the toggle is not kept: " + error);

    // Enter stops it where standard input is a person's.
    const bool watchInput = inputIsPerson && repeats < 0;
    std::string how = watchInput ? "Enter or Ctrl-C stops it" : "Ctrl-C stops it";
    if (repeats >= 0) {
        // The learner sends until it is told to stop, so a counted send is really a timed one: the
        // length of the frame and its repeats becomes seconds, and WaitForStop is called as if
        // timed. For 250.4 ms that is 0.2504 s, shown as 250 ms. A --seconds value cannot be lost
        // here, as the options exclude each other.
        const double ms = FrameMs(code, repeats);
        seconds = ms / 1000.0;
        how = (repeats == 0 ? std::string("once") : "the frame and " + std::to_string(repeats) + " repeats") + ", " +
              std::to_string(std::lround(ms)) + " ms; " + how;
    } else if (timed) {
        how = "for " + options.Get("seconds") + " s; " + how;
    }
    PrintNote(global, "sending: carrier " + DescribeCarrier(code.nCarrierCode) + ", " +
                          std::to_string(code.nIntroPairs) + " intro + " + std::to_string(code.nRepeatPairs) +
                          " repeat pairs (" + how + ")");
    // With the learner gone there is nothing to take a stop command, so none is sent.
    if (!WaitForStop(session.Watch(), watchInput, timed || repeats >= 0, seconds)) {
        PrintError(kLearnerWentAway);
        return kExitFailure;
    }
    // Time up, Enter and Ctrl-C all come here. The stop is required because the learner would go
    // on sending, and Ctrl-C still gives kExitOk, being a normal way to end a send.
    if (!learner.DAVOK_StopTestContinuous()) return session.Fail(learner.m_nLastError);
    PrintNote(global, "stopped");
    return kExitOk;
}

// RunSend asks for these options by the same strings, so a renamed row has to be renamed there
// too. It also checks the number ranges and the exclusions itself.
constexpr COptionSpec kOptions[] = {
    {"frame-byte", 0, EArgKind::Number, "N", "the frame byte the learner sends with the code (0-255, default 0)"},
    {"seconds", 0, EArgKind::Seconds, "S", "stop after S seconds"},
    {"once", 0, EArgKind::None, nullptr, "send the frame once (timed from the code's durations)"},
    {"count", 0, EArgKind::Number, "N", "send the frame, then N repeats, then stop"},
    {"force", 0, EArgKind::None, nullptr,
     "send even when grouping near-equal durations moves one by\nmore than 12.5 %"},
    {"as-learned", 0, EArgKind::None, nullptr,
     "send a toggle protocol's code with the toggle it was learned with\n"
     "(by default each send flips it, as the remote does)"},
};

} // namespace

// kOptions and RunSend sit in the unnamed namespace, so the rest of the program reaches them
// through this object. extern gives it external linkage, which a const at namespace scope does not
// have by default.
extern const CCommand g_cmdSend = {
    "send",
    "send a code, or one key of a remote, once or until stopped",
    "[--port N|PATH] send FILE|- [KEY] [--frame-byte N]\n"
    "                 [--seconds S | --once | --count N] [--force] [--as-learned]",
    "\n"
    "Reads a code from FILE or standard input (-) in any format irlearner reads\n"
    "(see `irlearner convert --help`; the content decides, the name is a hint),\n"
    "the key named KEY where the file holds a remote, turns it into the learner's\n"
    "timing table and sends it continuously until Enter is pressed, Ctrl-C, or S\n"
    "seconds have passed. It says which format it read the file as.\n"
    "When standard input is not a terminal (a script, a pipe, or the code itself\n"
    "comes from -), the code is sent once unless --seconds or --count says more.\n"
    "A code with more than 15 distinct durations has its near-equal durations\n"
    "grouped the way the learner groups a capture; when that moves a duration by\n"
    "more than 12.5 % the code is refused (exit 1) unless --force is given.\n"
    "A code of a toggle protocol (RC5, RC6, MCE, ...) is sent with its toggle\n"
    "flipped from the last send (kept in $XDG_STATE_HOME/irlearner/toggles);\n"
    "a Sony code holds at least three frames however short the press.\n",
    kOptions,
    EArgKind::File,
    2,
    "",
    "  irlearner send power.hex --seconds 2\n"
    "  irlearner send tv.ir Power\n",
    RunSend,
};
