// detect: open the port, print the hardware type and the version lines; or
// with --scan, the same for every serial device present.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "cli/Interrupt.h"
#include "cli/Options.h"
#include "cli/Session.h"
#include "platform/SerialDevices.h"

namespace {

// The highest n, itself included, for which $IRLEARNER_COM<n> is looked up.
constexpr int kHighestConfiguredPort = 99;

// The type and version lines of the learner on the open session's port.
int PrintLearner(CLearnerSession& session)
{
    CIrLearner& learner = session.Learner();
    CIrLearner::tagPreferences prefs;
    CIrLearner::tagPortSettings port;
    learner.GetPrefs(&prefs, &port);
    CStringArray lines;
    learner.GetHardwareVersion(&lines, prefs.nHardwareType);
    // Read after the version query; on an error nothing is printed here, and what Fail returns
    // becomes the exit code, or in a scan leaves the port uncounted.
    if (learner.m_nLastError != IRL_SUCCESS) return session.Fail(learner.m_nLastError);
    std::printf("learner type %d on %s\n", prefs.nHardwareType, DescribePort(session.Port()).c_str());
    for (int i = 0; i < lines.GetSize(); ++i) std::printf("  %s\n", static_cast<const char*>(lines[i]));
    // In a scan this shows each learner as it is found, before the next port is tried.
    std::fflush(stdout);
    return kExitOk;
}

// The ports set in $IRLEARNER_COM<n>, then every serial device present,
// each device once.
std::vector<std::string> ScanCandidates()
{
    // seen holds the paths with links resolved, candidates the paths as given. With
    // IRLEARNER_COM3=/dev/ttyUSB0, the listed /dev/ttyUSB0 and a by-id link to it both resolve to
    // a path already seen and are dropped, so the first spelling is the one tried and shown.
    std::vector<std::string> candidates, seen;
    auto add = [&](const std::string& path) {
        std::error_code ec;
        const std::string real = std::filesystem::weakly_canonical(path, ec).string();
        if (std::find(seen.begin(), seen.end(), real) != seen.end()) return;
        seen.push_back(real);
        candidates.push_back(path);
    };
    // A variable that is unset or empty is skipped.
    for (int n = 1; n <= kHighestConfiguredPort; ++n)
        if (const char* path = std::getenv(("IRLEARNER_COM" + std::to_string(n)).c_str()); path && *path) add(path);
    for (const std::string& device : ListSerialDevices()) add(device);
    return candidates;
}

int Scan(const CGlobalOptions& global)
{
    int found = 0;
    for (const std::string& path : ScanCandidates()) {
        if (CInterrupt::Requested()) break;
        // A session for each port, destroyed at the end of its round, so no two ports of the scan
        // have a session at once.
        CLearnerSession session(global);
        CPortChoice port;
        port.strPath = path;
        port.bNamedByPath = true;
        port.nPort = MapPathToPort(path);
        session.UsePort(port);
        std::string why;
        // A port another program holds is refused by its lock before a byte
        // is sent, and left as it is.
        if (session.TryOpen(false, why)) {
            // Only a learner whose version could be read counts as found.
            if (PrintLearner(session) == kExitOk) ++found;
        } else if (!why.empty()) {
            // A port that gave no reason for its refusal is passed over silently.
            PrintNote(global, path + ": " + why);
        }
    }
    // An interrupted scan has not tried every port, so finding none is then not reported as an
    // error.
    if (found == 0 && !CInterrupt::Requested()) {
        PrintError("no learner answered on any serial device (/dev/ttyS*, /dev/ttyUSB*, /dev/ttyACM*, "
                   "/dev/serial/by-id/*)");
        return kExitFailure;
    }
    return kExitOk;
}

int RunDetect(const CGlobalOptions& global, const COptions& options)
{
    CLearnerSession session(global);
    if (options.Has("scan")) {
        if (!global.strPort.empty()) return UsageError("detect", "--scan tries every port; it takes no --port");
        // This session only loads and checks the preferences, once, before any port is touched;
        // Scan opens the ports through sessions of its own. Without --scan, Prepare and Open work
        // on this one.
        session.LoadPreferences();
        if (!session.CheckPreferences()) return kExitFailure;
        return Scan(global);
    }
    if (const int failure = session.Prepare(); failure != kExitOk) return failure;
    if (!session.Open()) return kExitFailure;
    return PrintLearner(session);
}

// The 0 stands where other options have their letter: --scan has no short form.
constexpr COptionSpec kOptions[] = {
    {"scan", 0, EArgKind::None, nullptr,
     "try every serial device present and list where a learner answers;\n"
     "a port another program holds is left alone"},
};

} // namespace

extern const CCommand g_cmdDetect = {
    "detect",
    "open the port, print the hardware type and the version lines",
    "[--port N|PATH] detect [--scan]",
    "\n"
    "Opens the port, finds out which learner answers (type 1 or type 2) and prints\n"
    "its type and version lines. --scan tries $IRLEARNER_COM<n>, /dev/ttyS*,\n"
    "/dev/ttyUSB*, /dev/ttyACM* and /dev/serial/by-id/* in turn.\n",
    kOptions,
    EArgKind::None,
    0,
    "",
    "  irlearner --port /dev/ttyUSB0 detect\n"
    "  irlearner detect --scan\n",
    RunDetect,
};
