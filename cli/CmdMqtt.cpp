// mqtt: the learner as Home Assistant's infrared emitter and receiver over an
// MQTT broker, every stored key a button (the bridge itself is in mqtt/);
// here the options, the password's source, and the learner's port.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "cli/Interrupt.h"
#include "cli/Options.h"
#include "cli/SendProtocol.h"
#include "cli/Session.h"
#include "cli/ToggleState.h"
#include "cli/core/UserDirs.h"
#include "ircode/CodeBuilder.h"
#include "ircode/TextScan.h"
#include "ircode/formats/KeySignal.h"
#include "mqtt/Bridge.h"
#include "session/SendTiming.h"

using namespace ircode;

namespace {

constexpr const char* kPasswordVariable = "IRLEARNER_MQTT_PASSWORD";
// A password file is one line; anything longer is not one.
constexpr std::size_t kMaxPasswordBytes = 4096;

// The id the device gets by default: the learner's serial line, as a name
// Home Assistant and topics can hold.
std::string DefaultId(const std::string& path)
{
    std::string id;
    const std::string name = path.rfind("/dev/", 0) == 0 ? path.substr(5) : path;
    for (unsigned char ch : name) id += std::isalnum(ch) || ch == '-' || ch == '_' ? static_cast<char>(ch) : '_';
    return id.empty() ? "learner" : id;
}

// The serial number in the learner's version lines ("Serial 00012345"); ""
// when they hold none.
std::string SerialNumber(CIrLearner& learner)
{
    CIrLearner::tagPreferences prefs;
    CIrLearner::tagPortSettings port;
    learner.GetPrefs(&prefs, &port);
    if (prefs.nHardwareType != 2) return "";
    CStringArray lines;
    learner.GetHardwareVersion(&lines, 2);
    constexpr std::string_view kSerial = "serial";
    for (int i = 0; i < lines.GetSize(); ++i) {
        const std::string line = static_cast<const char*>(lines[i]);
        if (line.size() <= kSerial.size() || !SameText(line.substr(0, kSerial.size()), kSerial)) continue;
        const size_t start = line.find_first_not_of(" :\t", kSerial.size());
        if (start != std::string::npos) return line.substr(start);
    }
    return "";
}

// The password from its file (the first line) or the environment; never
// from the command line, where every user's process list shows it.
bool ReadPassword(const COptions& options, std::string& password, std::string& why)
{
    if (options.Has("password-file")) {
        const std::string path = options.Get("password-file");
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            why = "cannot read the password file " + path;
            return false;
        }
        std::getline(in, password);
        if (!password.empty() && password.back() == '\r') password.pop_back();
        if (password.size() > kMaxPasswordBytes || password.empty()) {
            why = "the password file " + path + " holds no password on its first line";
            return false;
        }
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0 && (info.st_mode & (S_IRWXG | S_IRWXO)))
            std::fprintf(stderr, "irlearner: note: the password file %s can be read by others (chmod 600 %s)\n",
                         path.c_str(), path.c_str());
        return true;
    }
    if (const char* value = std::getenv(kPasswordVariable)) password = value;
    return true;
}

// A stored key made ready as `send REMOTE KEY` sends it once: its own code
// with a real final gap, the learner's grouping refused where it distorts,
// a toggle flipped from the last press, one frame (or a protocol's minimum).
bool PrepareKey(const CStoredKey& stored, CSendRequest& request, std::string& why)
{
    CBuildReport report;
    if (!LearnedOfKey(stored.key, CommandProtocols(), request.code, why, &report)) return false;
    CTimedCode gapped;
    if (std::string note; stored.key.learned && TimedWithGap(request.code, CommandProtocols(), gapped, note) &&
                          !BuildLearnedCode(gapped, request.code, why))
        return false;
    if (!report.farMoves.empty()) {
        why = "grouping its durations would move some by more than 12.5 % (send --force sends it anyway)";
        return false;
    }
    CSendAdjustment adjustment;
    std::string ignored;
    AdjustForProtocol(request.code, false, adjustment, ignored);
    if (!adjustment.strToggleKey.empty() && !StoreToggle(adjustment.strToggleKey, adjustment.nToggle, ignored))
        std::fprintf(stderr, "irlearner: note: the toggle is not kept: %s\n", ignored.c_str());
    if (!KeepOneFrame(request.code, why)) return false;
    request.nFrameByte = stored.key.nFrameByte;
    request.dSendMs = FrameMs(request.code, 0);
    return true;
}

int RunMqtt(const CGlobalOptions& global, const COptions& options)
{
    if (!options.Has("broker"))
        return UsageError("mqtt", "--broker mqtt://HOST[:PORT] or mqtts://HOST[:PORT] is needed");
    CMqttSettings settings;
    std::string why;
    if (!ParseBrokerUrl(options.Get("broker"), settings.address, why)) return UsageError("mqtt", why);
    if (options.Has("tls-ca") && !settings.address.bTls)
        return UsageError("mqtt", "--tls-ca goes with an mqtts:// broker");
    settings.strCaFile = options.Get("tls-ca");
    settings.strUser = options.Get("username");
    if (!ReadPassword(options, settings.strPassword, why)) {
        PrintError(why);
        return kExitFailure;
    }
    if (!settings.strPassword.empty() && settings.strUser.empty())
        return UsageError("mqtt", "a password needs --username");
    double maxWait = 2;
    if (options.Has("max-wait") && !ParseSeconds(options.Get("max-wait"), maxWait))
        return UsageError("mqtt", "--max-wait takes a number of seconds, not '" + options.Get("max-wait") + "'");

    CLearnerSession session(global);
    if (const int failure = session.Prepare(); failure != kExitOk) return failure;

    // The learner's own serial number names it where it answers now, so the
    // device keeps its entities when its adapter moves to another port.
    bool learnerOpen = false;
    std::string serial;
    if (!options.Has("id")) {
        std::string openWhy;
        learnerOpen = session.TryOpen(true, openWhy);
        if (learnerOpen) serial = SerialNumber(session.Learner());
    }
    CBridgeConfig config;
    config.topics.strId = options.Has("id") ? DefaultId(options.Get("id"))
                          : !serial.empty() ? DefaultId(serial)
                                            : DefaultId(session.Port().strPath);
    config.topics.strBase = options.Get("base-topic", "irlearner/" + config.topics.strId);
    config.topics.strPrefix = options.Get("discovery-prefix", "homeassistant");
    config.topics.strSoftware = "irlearner " IRLEARNER_VERSION;
    config.strRemotesDir = options.Get("remotes", UserFile(EUserDir::Data, "remotes"));
    config.nMaxWaitMs = static_cast<int>(maxWait * 1000 + 0.5);
    settings.strClientId = "irlearner-" + config.topics.strId;
    settings.strWillTopic = config.topics.Availability();
    settings.strWillPayload = kOffline;

    CBridgeHost host;
    host.bOpen = learnerOpen;
    host.pLearner = &session.Learner();
    host.pWatch = &session.Watch();
    host.pProtocols = &CommandProtocols();
    host.open = [&session](std::string& openWhy) {
        return session.TryOpen(true, openWhy) || (openWhy.empty() && (openWhy = "interrupted", false));
    };
    host.close = [&session] { session.Learner().ClosePort(); };
    host.stopRequested = [] { return CInterrupt::Requested(); };
    host.prepareKey = PrepareKey;
    host.log = [](const std::string& line) {
        std::fprintf(stderr, "irlearner: mqtt: %s\n", line.c_str());
        std::fflush(stderr);
    };
    PrintNote(global, "bridging " + DescribePort(session.Port()) + " to " + options.Get("broker") + " as " +
                          config.topics.strBase + " (Ctrl-C ends)");
    CMqttBridge bridge(config, settings, host);
    if (!bridge.Run(why)) {
        PrintError(why);
        return kExitFailure;
    }
    return kExitCancelled;
}

constexpr COptionSpec kOptions[] = {
    {"broker", 0, EArgKind::Word, "URL", "mqtt://HOST[:PORT] (1883) or mqtts://HOST[:PORT] (8883, TLS)"},
    {"tls-ca", 0, EArgKind::File, "FILE", "the CA that signs the broker's certificate (default: the system's)"},
    {"username", 0, EArgKind::Word, "U", "the broker's user name"},
    {"password-file", 0, EArgKind::File, "F",
     "the password on the first line of F (else $IRLEARNER_MQTT_PASSWORD;\nnever on the command line)"},
    {"id", 0, EArgKind::Word, "ID",
     "the device's id (default: the serial number in the learner's\nversion lines, else its port's name)"},
    {"base-topic", 0, EArgKind::Word, "T", "the bridge's topics (default irlearner/ID)"},
    {"remotes", 0, EArgKind::File, "DIR",
     "remotes whose keys become buttons (default\n$XDG_DATA_HOME/irlearner/remotes)"},
    {"discovery-prefix", 0, EArgKind::Word, "P", "Home Assistant's discovery prefix (default homeassistant)"},
    {"max-wait", 0, EArgKind::Seconds, "S", "a command waiting longer behind a send is dropped (default 2)"},
};

} // namespace

extern const CCommand g_cmdMqtt = {
    "mqtt",
    "bridge the learner to Home Assistant over MQTT (emitter, receiver, buttons)",
    "[--port N|PATH] mqtt --broker URL [--tls-ca FILE] [--username U\n"
    "                 [--password-file F]] [--id ID] [--base-topic T] [--remotes DIR]\n"
    "                 [--discovery-prefix P] [--max-wait S]",
    "\n"
    "Connects to the broker and announces the learner to Home Assistant (MQTT\n"
    "discovery): an infrared emitter (its command topic takes {\"timings\": [...],\n"
    "\"modulation\": Hz, \"repeat_count\": N}), an infrared receiver (each key\n"
    "press once, with the measured carrier, the decode and the frames it held),\n"
    "an event entity that fires the name of a stored key when one is received,\n"
    "and a button for every key of every remote in DIR. The learner is armed\n"
    "between sends, so its own transmission is never reported. A broker that\n"
    "goes away is reconnected (1 s doubling to 30 s); a learner unplugged is\n"
    "published offline and looked for again. Ctrl-C, SIGTERM and SIGHUP end it\n"
    "(exit 130) with the learner idle and offline published. docs/mqtt.md has\n"
    "the set-up from scratch.\n",
    kOptions,
    EArgKind::None,
    0,
    "",
    "  irlearner --port /dev/ttyUSB0 mqtt --broker mqtt://localhost\n"
    "  irlearner mqtt --broker mqtts://hub:8883 --username ir --password-file ~/.mqtt-password\n",
    RunMqtt,
};
