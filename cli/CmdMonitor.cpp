// monitor: the learner armed again and again, one line for every key press
// as it arrives (its decode, a held key once with its frame count), failed
// captures reported, until Ctrl-C.
#include <chrono>
#include <cstdio>
#include <ctime>

#include "cli/DecodeText.h"
#include "cli/Interrupt.h"
#include "cli/Options.h"
#include "cli/Session.h"
#include "ircode/formats/Json.h"
#include "session/LearnerLoop.h"

using namespace ircode;

namespace {

struct CMonitorOptions {
    bool bJson = false;
    bool bRaw = false;
};

// The wall-clock time of an event: the local time of day for a person,
// UTC with the date for a program.
std::string EventTime(bool json)
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm parts{};
    char text[40];
    if (json) {
        ::gmtime_r(&seconds, &parts);
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
        return std::string(text) + "." + std::to_string(1000 + ms).substr(1) + "Z";
    }
    ::localtime_r(&seconds, &parts);
    std::strftime(text, sizeof text, "%H:%M:%S", &parts);
    return std::string(text) + "." + std::to_string(1000 + ms).substr(1);
}

// Mark, space, ... as +mark -space microseconds, or a JSON list of them.
std::string Durations(const CIrSignal& signal, bool json)
{
    std::string text;
    for (size_t i = 0; i < signal.introUs.size(); ++i) {
        if (i) text += json ? ", " : " ";
        text += (json ? (i % 2 ? "-" : "") : (i % 2 ? "-" : "+")) + std::to_string(signal.introUs[i]);
    }
    return text;
}

class CMonitorLines : public ILearnerEvents {
public:
    CMonitorLines(const CMonitorOptions& options, CLearnerSession& session) : m_options(options), m_session(session) {}

    void OnPress(const CKeyPress& press) override
    {
        std::string line;
        if (m_options.bJson) {
            line = "{\"time\": " + JsonString(EventTime(true)) + ", \"decoded\": ";
            AppendDecodeText(line, press.capture, press.fits, true);
            line += ", \"frames\": " + std::to_string(press.nFrames) +
                    ", \"captures\": " + std::to_string(press.nCaptures) +
                    ", \"frequency_hz\": " + std::to_string(press.capture.nCarrierHz) +
                    ", \"status\": " + std::to_string(press.nStatus);
            if (press.nStatus != IRL_SUCCESS)
                line += ", \"warning\": " + JsonString(m_session.StatusText(press.nStatus));
            if (press.bAsked) line += ", \"asked\": true";
            if (m_options.bRaw) line += ", \"durations_us\": [" + Durations(press.capture, true) + "]";
            line += "}\n";
        } else {
            line = EventTime(false) + "  ";
            AppendDecodeText(line, press.capture, press.fits, false);
            if (press.nFrames > 1) line += "  (" + std::to_string(press.nFrames) + " frames)";
            if (press.nStatus != IRL_SUCCESS) line += "  warning: " + m_session.StatusText(press.nStatus);
            if (m_options.bRaw)
                line += "\n  carrier " + std::to_string(press.capture.nCarrierHz) +
                        " Hz: " + Durations(press.capture, false);
            line += "\n";
        }
        Write(line);
    }

    void OnFailure(const CCaptureFailure& failure) override
    {
        const std::string why = m_session.StatusText(failure.nStatus);
        Write(m_options.bJson ? "{\"time\": " + JsonString(EventTime(true)) + ", \"status\": " +
                                    std::to_string(failure.nStatus) + ", \"error\": " + JsonString(why) + "}\n"
                              : EventTime(false) + "  capture failed: " + why + "\n");
    }

private:
    static void Write(const std::string& line)
    {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
    }

    const CMonitorOptions& m_options;
    CLearnerSession& m_session;
};

int RunMonitor(const CGlobalOptions& global, const COptions& options)
{
    CMonitorOptions monitor;
    const std::string format = options.Get("format", "text");
    if (format != "text" && format != "json")
        return UsageError("monitor", "--format takes text or json, not '" + format + "'");
    monitor.bJson = format == "json";
    monitor.bRaw = options.Has("raw");

    CLearnerSession session(global);
    if (const int failure = session.Prepare(); failure != kExitOk) return failure;
    if (!session.Open()) return kExitFailure;
    CMonitorLines lines(monitor, session);
    CLearnerLoop loop(session.Learner(), session.Watch(), lines, &CommandProtocols());
    // Every read and write of the line passes here, while the loop holds the
    // thread: where Ctrl-C reaches it.
    session.Watch().SetHook([&loop] {
        if (CInterrupt::Requested()) loop.Stop();
    });
    PrintNote(global, "monitoring " + DescribePort(session.Port()) + ": press keys on the remote (Ctrl-C ends)");
    const bool stopped = loop.Run();
    session.Watch().SetHook(nullptr);
    if (!stopped) {
        PrintError(kLearnerWentAway);
        return kExitFailure;
    }
    return kExitCancelled;
}

constexpr COptionSpec kOptions[] = {
    {"format", 0, EArgKind::Choice, "F", "text (default) or json: one object a line", "text json"},
    {"raw", 0, EArgKind::None, nullptr, "the captured durations too"},
};

} // namespace

extern const CCommand g_cmdMonitor = {
    "monitor",
    "show every key pressed on a remote as it arrives, until Ctrl-C",
    "[--port N|PATH] monitor [--format text|json] [--raw]",
    "\n"
    "Arms the learner again and again and prints one line for every key press:\n"
    "the time and what decode says of the capture (protocol and parameters, or\n"
    "what is known of a signal no protocol names). A key held down is one line\n"
    "with the number of frames it sent; a capture that fails is reported and the\n"
    "monitor goes on. Ctrl-C ends it (exit 130) with the learner idle.\n",
    kOptions,
    EArgKind::None,
    0,
    "\n"
    "The learner captures one signal at a time, and a capture holds at most 199\n"
    "mark/space pairs (1499 once a long signal has switched on its extended\n"
    "capture): a key may be held for about 9 s of NEC (its repeat codes are\n"
    "short), 1.7 s of RC5 or 0.7 s of Sony before the capture is full. Reading\n"
    "a capture out at 38400 baud takes the learner about 0.65 s before it is\n"
    "armed again; what the remote sends meanwhile is not seen. A key held past\n"
    "a full capture goes on into the next one and is still one press; so is a\n"
    "press of the same key within 0.3 s of that arming.\n",
    "  irlearner monitor\n"
    "  irlearner --port /dev/ttyUSB0 monitor --format json --raw\n",
    RunMonitor,
};
