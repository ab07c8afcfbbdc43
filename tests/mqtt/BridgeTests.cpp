// irlearner mqtt against a real broker (Debian's mosquitto on a free
// loopback port with a configuration of the test's own: anonymous, with a
// password file, with TLS from a certificate the test makes) and the
// simulator on a pseudo-terminal. Every peer is started by the test and
// stopped by its process id; the test's client is mosquitto_sub/_pub.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "ircode/protocols/Protocols.h"
#include "tests/cli/CliFixture.h"

using namespace ircode;

namespace {

using nlohmann::json;

// Binds to port 0 on loopback so that the kernel picks an unused port, then reads the number back
// with getsockname. The socket is closed again before returning, because mosquitto has to bind the
// same number itself. Returns 0 when either call fails.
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

// Counts occurrences of part. The search moves on by one character after a hit, so overlapping
// ones count too: "aa" is found twice in "aaa".
size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// True when a TCP connection to the loopback port completes, which means something is listening
// there. CBroker::Start polls it to learn when mosquitto is ready, and the connection is closed
// without a byte sent.
bool Accepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// Returns the first of the two paths that this user may execute, or an empty string, which SetUp
// turns into a skipped test.
std::string Mosquitto()
{
    for (const char* path : {"/usr/sbin/mosquitto", "/usr/bin/mosquitto"})
        if (::access(path, X_OK) == 0) return path;
    return "";
}

// How the broker is reached: anonymous, with a user, or over TLS.
struct CBrokerKind {
    const char* name;
    bool bPassword;
    bool bTls;
};

// mosquitto on its own port with its own configuration.
class CBroker {
public:
    // m_nPort is settled in the initializer list because the configuration text below already
    // contains it. The folder is kept by reference, so it must outlive the broker.
    CBroker(const CTempDir& dir, const CBrokerKind& kind) : m_dir(dir), m_kind(kind), m_nPort(FreePort())
    {
        // Run as the test's own user: started as root, the broker would
        // otherwise drop to a user that cannot read the test's folder.
        const passwd* user = ::getpwuid(::getuid());
        // With persistence off, a restarted broker has no retained messages from before. Whatever
        // a subscriber sees after a restart was therefore published anew.
        std::string config = "listener " + std::to_string(m_nPort) + " 127.0.0.1\npersistence false\nuser " +
                             std::string(user ? user->pw_name : "root") + "\n";
        // Here -c creates the password file and -b takes the password from the command line. The
        // user and password must stay the same as those in ClientArgs. The password contains a
        // space on purpose of coverage: it has to pass as one argument and be read whole from a
        // file.
        if (kind.bPassword) {
            RunChild({"/usr/bin/mosquitto_passwd", "-c", "-b", dir.File("passwd"), "bridge", "s3cret word"});
            config += "allow_anonymous false\npassword_file " + dir.File("passwd") + "\n";
        } else {
            config += "allow_anonymous true\n";
        }
        // The certificates must exist before Start, since mosquitto loads the three files named
        // here when it comes up.
        if (kind.bTls) {
            MakeCertificates();
            config += "cafile " + dir.File("ca.pem") + "\ncertfile " + dir.File("server.pem") + "\nkeyfile " +
                      dir.File("server.key") + "\n";
        }
        // The file stays in the folder, so a later Start brings the broker back on the same port
        // with the same settings.
        WriteText(dir.File("mosquitto.conf"), config);
        Start();
    }
    ~CBroker() { Stop(); }

    // Starts mosquitto and returns once the port accepts connections, so callers can connect
    // straight away. It polls up to 200 times with 10 ms between, about 2 seconds, and on failure
    // shows what mosquitto wrote to its error output. It is also used to bring the broker back
    // after Stop.
    void Start()
    {
        m_child = std::make_unique<CChildProcess>();
        ASSERT_TRUE(m_child->Start({Mosquitto(), "-c", m_dir.File("mosquitto.conf")}));
        for (int i = 0; i < 200 && !Accepts(m_nPort); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(Accepts(m_nPort)) << m_child->Err();
    }
    // Asks mosquitto to end with SIGTERM and waits up to 5 seconds for it. Dropping m_child makes
    // a second call do nothing, so the destructor is harmless after an explicit Stop.
    void Stop()
    {
        if (!m_child) return;
        m_child->Signal(SIGTERM);
        m_child->Wait(5000);
        m_child.reset();
    }
    int Port() const { return m_nPort; }
    // The TLS form uses the name localhost, which the server certificate lists as a subject
    // alternative name, so a client that checks the host name accepts it.
    std::string Url() const
    {
        return std::string(m_kind.bTls ? "mqtts://localhost:" : "mqtt://127.0.0.1:") + std::to_string(m_nPort);
    }
    // The client options of mosquitto_sub and mosquitto_pub for this broker.
    std::vector<std::string> ClientArgs() const
    {
        std::vector<std::string> args{"-h", m_kind.bTls ? "localhost" : "127.0.0.1", "-p", std::to_string(m_nPort)};
        if (m_kind.bPassword) args.insert(args.end(), {"-u", "bridge", "-P", "s3cret word"});
        // The test's CA is in no system store, so the mosquitto clients have to be given it to
        // verify the server.
        if (m_kind.bTls) args.insert(args.end(), {"--cafile", m_dir.File("ca.pem")});
        return args;
    }

private:
    // A CA of the test's own and a server certificate for localhost signed by it.
    void MakeCertificates()
    {
        const std::string d = m_dir.Path();
        // The order matters: the third command signs the request made by the second with the CA
        // key made by the first. The -nodes option leaves the keys without a passphrase, so
        // mosquitto can load them with nobody there to type one.
        const std::vector<std::vector<std::string>> steps = {
            {"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
             "/CN=irlearner test CA", "-keyout", d + "/ca.key", "-out", d + "/ca.pem"},
            {"/usr/bin/openssl", "req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost", "-keyout",
             d + "/server.key", "-out", d + "/server.csr"},
            {"/usr/bin/openssl", "x509", "-req", "-in", d + "/server.csr", "-CA", d + "/ca.pem", "-CAkey",
             d + "/ca.key", "-CAcreateserial", "-days", "2", "-extfile", d + "/san.cnf", "-out", d + "/server.pem"},
        };
        // Must be written before the loop, because the signing step reads it through -extfile. The
        // names are given there since openssl x509 -req does not by default copy extensions from
        // the request.
        WriteText(d + "/san.cnf", "subjectAltName=DNS:localhost,IP:127.0.0.1\n");
        for (const auto& step : steps) {
            const CChildResult result = RunChild(step);
            // A failed step ends the function, as the later ones need its output files.
            ASSERT_EQ(0, result.nExit) << result.strErr;
        }
    }

    const CTempDir& m_dir;
    CBrokerKind m_kind;
    int m_nPort;
    std::unique_ptr<CChildProcess> m_child;
};

// Two stored keys of one remote. Saved as tv.ir, they appear in the topics and events below as
// tv/Power and tv/Mute. Mute's command byte 09 is the 9 that the button check expects as F.
constexpr const char* kRemote = "Filetype: IR signals file\nVersion: 1\n#\nname: Power\ntype: parsed\nprotocol: NEC\n"
                                "address: 00 00 00 00\ncommand: 45 00 00 00\n#\nname: Mute\ntype: parsed\n"
                                "protocol: NEC\naddress: 00 00 00 00\ncommand: 09 00 00 00\n";

class MqttBridge : public CCliTest {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, so no test gets as far as starting a
        // broker that is not there.
        if (Mosquitto().empty()) GTEST_SKIP() << "mosquitto is not installed (scripts/setup.sh installs it)";
        std::filesystem::create_directories(Dir().File("remotes"));
        WriteText(Dir().File("remotes/tv.ir"), kRemote);
    }

    // The simulator, and a link to its pty that the bridge opens: re-plugging
    // is a new simulator behind the same link.
    void PlugSim()
    {
        // Assigning m_sim also ends a simulator still held from before.
        m_sim = StartSim(2, "nec", nullptr);
        std::error_code ignored;
        // The old link has to go first, because create_symlink throws if the name exists. On the
        // first plug there is none, and the error code keeps that from mattering.
        std::filesystem::remove(Dir().File("learner"), ignored);
        std::filesystem::create_symlink(m_sim->Path(), Dir().File("learner"));
    }

    // Runs the bridge on the learner link and the remotes folder. With named set, the id is "test"
    // and the topics begin with kBase; without it the bridge has to find an id of its own. The
    // extra options come last, after the mqtt command they belong to.
    void StartBridge(const CBroker& broker, const std::vector<std::string>& extra = {}, bool named = true)
    {
        std::vector<std::string> args{"--port",    Dir().File("learner"), "mqtt", "--broker", broker.Url(),
                                      "--remotes", Dir().File("remotes")};
        if (named) args.insert(args.end(), {"--id", "test"});
        args.insert(args.end(), extra.begin(), extra.end());
        m_bridge = std::make_unique<CChildProcess>();
        ASSERT_TRUE(m_bridge->Start(Command(args), Options()));
    }

    void Subscribe(const CBroker& broker)
    {
        // The -v option prints the topic in front of the payload, which Seen and WaitSeen depend
        // on, and "#" subscribes to all ordinary topics. A new process replaces m_sub, so the
        // recorded output starts empty again after this call.
        std::vector<std::string> args{"/usr/bin/mosquitto_sub", "-v", "-t", "#"};
        const std::vector<std::string> client = broker.ClientArgs();
        args.insert(args.end(), client.begin(), client.end());
        m_sub = std::make_unique<CChildProcess>();
        ASSERT_TRUE(m_sub->Start(args));
    }

    // Runs mosquitto_pub to its end and checks its exit code. That tells the message was handed
    // over, not that the bridge has acted on it, so callers wait for the effect. With retain set,
    // the broker keeps the message for later subscribers.
    void Publish(const CBroker& broker, const std::string& topic, const std::string& payload, bool retain = false)
    {
        std::vector<std::string> args{"/usr/bin/mosquitto_pub", "-t", topic, "-m", payload};
        if (retain) args.push_back("-r");
        const std::vector<std::string> client = broker.ClientArgs();
        args.insert(args.end(), client.begin(), client.end());
        const CChildResult result = RunChild(args);
        ASSERT_EQ(0, result.nExit) << result.strErr;
    }

    // The payloads published on a topic so far, in order.
    std::vector<std::string> Seen(const std::string& topic) const
    {
        std::vector<std::string> payloads;
        const std::string& out = m_sub->Out();
        // The trailing space keeps a topic from matching a longer one that starts with the same
        // text.
        const std::string head = topic + " ";
        // Takes complete lines only. A last line still without its newline is left for a later
        // call, so a half-read JSON payload is not returned.
        for (size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) {
            const std::string line = out.substr(at, end - at);
            // mosquitto_sub shows an empty payload as (null).
            if (line.rfind(head, 0) == 0)
                payloads.push_back(line == head + "(null)" ? "" : line.substr(head.size()));
            else if (line == topic)
                payloads.push_back("");
        }
        return payloads;
    }

    // Waits until the payload has been published on the topic at least count times. The first wait
    // is a plain text search, which a longer payload with the same beginning also satisfies; the
    // loop then compares whole payloads. Each stage has its own timeout, so a failure can take
    // about twice timeoutMs.
    bool WaitSeen(const std::string& topic, const std::string& payload, int timeoutMs, size_t count = 1)
    {
        return m_sub->WaitForOut(topic + " " + payload, timeoutMs) && [&] {
            for (int i = 0; i < timeoutMs / 10; ++i) {
                size_t n = 0;
                for (const std::string& each : Seen(topic)) n += each == payload;
                if (n >= count) return true;
                // The marker is a character not expected in the output, so the wait runs its full
                // 10 ms. With 10000 ms that makes 1000 rounds.
                m_sub->WaitForOut("\x01", 10); // pumps the output for 10 ms
            }
            return false;
        }();
    }

    // Frames the simulator started so far.
    size_t SimSends() const
    {
        size_t n = 0;
        for (size_t at = 0; (at = m_sim->Report().find("sending frame", at)) != std::string::npos; ++at) ++n;
        return n;
    }

    // Waits until the learner is armed again after what the simulator did last.
    void WaitArmed()
    {
        const std::string& report = m_sim->Report();
        // Finds the newline in front of the last report line; size minus 2 steps over the newline
        // that ends it. If the report ends in "armed\nstopped\n", the search begins just before
        // "stopped" and the older "armed" does not count. If the last line is already "armed", it
        // matches at once. With no earlier line the search begins at 0.
        const size_t last = report.size() < 2 ? std::string::npos : report.rfind('\n', report.size() - 2);
        ASSERT_TRUE(m_sim->WaitFor("\narmed\n", 10000, last == std::string::npos ? 0 : last)) << report;
    }

    // Members are destroyed in reverse order, so the subscriber and the bridge are gone before the
    // simulator they were using.
    std::unique_ptr<CSimProcess> m_sim;
    std::unique_ptr<CChildProcess> m_bridge, m_sub;
};

// The last level is the id that StartBridge passes with --id.
const std::string kBase = "irlearner/test";

// The last frame the simulator started, as its report line gives it: the
// carrier code (quarter microseconds), the timing table and the indices.
struct CSentFrame {
    std::string strLine;
    double dPeriodUs = 0;
    std::vector<double> durationsUs;
};

// Parses the newest "sending frame" line of a report. Without such a line, or without exactly one
// carrier number, the durations stay empty, and the callers' size or decode checks then fail.
CSentFrame LastFrame(const std::string& report)
{
    CSentFrame frame;
    const size_t at = report.rfind("sending frame");
    if (at == std::string::npos) return frame;
    frame.strLine = report.substr(at, report.find('\n', at) - at);
    // Reads the whole numbers between two pieces of text, stopping at the first thing that is not
    // a number.
    auto numbers = [&frame](const std::string& after, const std::string& until) {
        const size_t from = frame.strLine.find(after) + after.size();
        std::istringstream in(frame.strLine.substr(from, frame.strLine.find(until, from) - from));
        std::vector<long> values;
        for (long v; in >> v;) values.push_back(v);
        return values;
    };
    const std::vector<long> carrier = numbers("carrier ", ","), table = numbers("table ", ","),
                            indices = numbers("indices ", ",");
    if (carrier.size() != 1) return frame;
    // Carrier code 105 gives 105 / 4 = 26.25 microseconds, about 38.1 kHz.
    frame.dPeriodUs = carrier[0] / 4.0;
    // Table entries are counted in carrier periods: an entry of 343 at 26.25 microseconds is
    // 9003.75 microseconds. An index past the end of the table becomes 0, which shows up as a
    // wrong duration instead of a read outside the table.
    for (long index : indices)
        frame.durationsUs.push_back(index < long(table.size()) ? table[size_t(index)] * frame.dPeriodUs : 0);
    return frame;
}

TEST_F(MqttBridge, DiscoveryReceivingSendingAndBadPayloads)
{
    const CBroker broker(Dir(), {"anonymous", false, false});
    PlugSim();
    Subscribe(broker);
    StartBridge(broker);
    // The config checks below look at the output once without waiting, so they need discovery to
    // have arrived by the time "online" is seen.
    ASSERT_TRUE(WaitSeen(kBase + "/availability", "online", 10000)) << m_bridge->Err() << m_sub->Out();

    // Discovery: the fields Home Assistant requires of each entity.
    const struct {
        const char* topic;
        std::vector<std::pair<const char*, json>> fields;
    } kConfigs[] = {
        {"homeassistant/infrared/test/emitter/config",
         {{"platform", "infrared"}, {"schema", "emitter"}, {"command_topic", kBase + "/emitter/send"}}},
        {"homeassistant/infrared/test/receiver/config",
         {{"platform", "infrared"}, {"schema", "receiver"}, {"state_topic", kBase + "/receiver"}}},
        {"homeassistant/event/test/received_key/config",
         {{"state_topic", kBase + "/event"}, {"event_types", json::array({"tv/Power", "tv/Mute"})}}},
        {"homeassistant/button/test/tv_power/config",
         {{"command_topic", kBase + "/button/tv_power"}, {"payload_press", "PRESS"}}},
        {"homeassistant/button/test/tv_mute/config", {{"command_topic", kBase + "/button/tv_mute"}}},
    };
    // The insert fails on a repeated id, so two entities sharing one are caught, and so are two
    // that both lack one.
    std::set<std::string> uniqueIds;
    for (const auto& row : kConfigs) {
        SCOPED_TRACE(row.topic);
        const std::vector<std::string> seen = Seen(row.topic);
        ASSERT_FALSE(seen.empty()) << m_sub->Out();
        // The last payload is the one that holds if a config was published more than once.
        const json config = json::parse(seen.back());
        // A missing field reads as null, so it fails as a mismatch that names its key instead of
        // throwing.
        for (const auto& [key, value] : row.fields) EXPECT_EQ(value, config.value(key, json())) << key;
        EXPECT_EQ(kBase + "/availability", config.value("availability_topic", ""));
        EXPECT_EQ("online", config.value("payload_available", ""));
        EXPECT_EQ("offline", config.value("payload_not_available", ""));
        EXPECT_EQ(json::array({"irlearner_test"}), config["device"]["identifiers"]);
        EXPECT_NE(std::string::npos, config["device"].value("model", "").find("Firmware")) << config.dump();
        EXPECT_TRUE(uniqueIds.insert(config.value("unique_id", "")).second) << "unique ids differ";
    }

    // A held key: one message with the measured carrier, its decode and
    // repeats, and the event of the stored key it matches.
    WaitArmed();
    m_sim->Press("nec");
    // The event is waited for, and the receiver topic is then read without a wait. The received
    // message therefore has to be published before the event it leads to.
    ASSERT_TRUE(m_sub->WaitForOut(kBase + "/event {\"event_type\":\"tv/Power\"}", 10000)) << m_sub->Out();
    const std::vector<std::string> received = Seen(kBase + "/receiver");
    ASSERT_EQ(1u, received.size()) << m_sub->Out();
    const json state = json::parse(received[0]);
    // Two percent is 760 Hz. The defaults of 0 here and -1 for the repeats lie outside what is
    // expected, so an absent field fails too.
    EXPECT_NEAR(38000, state.value("modulation", 0), 38000 * 0.02);
    EXPECT_EQ(3, state.value("repeats", -1));
    EXPECT_EQ("NEC1", state["decoded"].at(0).value("name", ""));
    // Timings carry their kind in the sign: positive for a mark, negative for a space.
    EXPECT_GT(state["timings"].at(0).get<int>(), 0);
    EXPECT_LT(state["timings"].at(1).get<int>(), 0);

    // An emitter command reaches the learner with its timings within one
    // carrier period; its own transmission is not reported as received.
    WaitArmed();
    const std::vector<int> sent{9000, -4500, 560, -560, 560, -1690, 560, -40000};
    Publish(broker, kBase + "/emitter/send",
            json{{"timings", sent}, {"modulation", 38000}, {"repeat_count", 1}}.dump());
    ASSERT_TRUE(m_sim->WaitFor("sending frame", 10000)) << m_bridge->Err();
    ASSERT_TRUE(m_sim->WaitFor("stopped", 10000));
    const CSentFrame first = LastFrame(m_sim->Report());
    // The learner's carrier code is its period in quarter microseconds: 38 kHz is code 105.
    EXPECT_NEAR(1e6 / 38000, first.dPeriodUs, 0.25);
    ASSERT_EQ(sent.size(), first.durationsUs.size()) << first.strLine;
    // The frame has no signs, hence the absolute value. Durations go out as whole carrier periods:
    // 560 microseconds is 21.3 periods, and 21 of them make 551.25, less than one period off.
    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_NEAR(std::abs(sent[i]), first.durationsUs[i], first.dPeriodUs) << i << " " << first.strLine;
    WaitArmed();

    // A button press sends its key.
    const size_t beforeButton = SimSends();
    Publish(broker, kBase + "/button/tv_mute", "PRESS");
    // The search starts at the present end of the report, so the "stopped" of the emitter command
    // above is not taken for this one.
    ASSERT_TRUE(m_sim->WaitFor("stopped", 10000, m_sim->Report().size()));
    EXPECT_EQ(beforeButton + 1, SimSends());
    const CSentFrame button = LastFrame(m_sim->Report());
    // Rebuilds a signal from what the simulator was told to send and decodes it, so the check is
    // on the key's meaning and not on exact timings.
    CIrSignal buttonSignal;
    buttonSignal.nCarrierHz = int(1e6 / button.dPeriodUs);
    for (double us : button.durationsUs) buttonSignal.introUs.push_back(int(us));
    const std::vector<CProtocolMatch> decoded = CProtocolSet::Shipped().Decode(buttonSignal);
    ASSERT_FALSE(decoded.empty()) << button.strLine;
    EXPECT_EQ(9, decoded.front().parameters.at("F")) << button.strLine;
    WaitArmed();

    // Every bad payload answered on the error topic, nothing sent.
    const size_t sends = SimSends();
    const struct {
        const char* name;
        std::string topic, payload;
        // Looked up in the raw JSON text of the error message, where a quote is escaped. That is
        // why one row spells its quotes with a backslash.
        const char* why;
    } kBad[] = {
        {"not JSON", kBase + "/emitter/send", "power on", "not JSON"},
        {"no timings", kBase + "/emitter/send", "{\"modulation\": 38000}", "no \\\"timings\\\""},
        {"not integers", kBase + "/emitter/send", "{\"timings\": [9000, \"x\"]}", "not a whole number"},
        {"a first space", kBase + "/emitter/send", "{\"timings\": [-9000, 4500]}", "first timing"},
        {"a zero", kBase + "/emitter/send", "{\"timings\": [9000, 0, 560]}", "is 0"},
        {"too many", kBase + "/emitter/send",
         "{\"timings\": [" +
             [] {
                 std::string many;
                 // Builds 16385 entries, one over the limit. They start positive and contain no
                 // zero, so the number of entries is the one thing wrong with them.
                 for (int i = 0; i < 16385; ++i) many += (i ? "," : "") + std::string(i % 2 ? "-500" : "500");
                 return many;
             }() +
             "]}",
         "more than 16384"},
        {"modulation", kBase + "/emitter/send", "{\"timings\": [500], \"modulation\": 5000}", "modulation"},
        {"repeat_count", kBase + "/emitter/send", "{\"timings\": [500], \"repeat_count\": 51}", "repeat_count"},
        {"a code the learner cannot carry", kBase + "/emitter/send",
         "{\"timings\": [100, -200, 300, -400, 500, -600, 700, -800, 900, -1000, 1100, -1200, 1300, -1400, 1500, "
         "-1600, 1700, -1800, 1900, -2000, 2100, -2200, 2300, -2400, 2500, -2600, 2700, -2800, 2900, -3000, 3100, "
         "-3200, 3300], \"modulation\": 38000}",
         "12.5 %"},
        {"a button's payload", kBase + "/button/tv_power", "ON", "PRESS"},
        {"no such button", kBase + "/button/tv_none", "PRESS", "no stored key"},
    };
    for (const auto& row : kBad) {
        SCOPED_TRACE(row.name);
        // Both counts are taken afresh for the row, so its answer is told apart from those of
        // earlier rows.
        const size_t errors = Seen(kBase + "/error").size();
        const size_t logged = Count(m_bridge->Err(), "nothing sent");
        Publish(broker, row.topic, row.payload);
        // Waits for both the error message and the log line. They come from two processes, so each
        // one's output is read in turn for 5 ms, up to 500 rounds or about 5 seconds.
        for (int i = 0;
             i < 500 && (Seen(kBase + "/error").size() == errors || Count(m_bridge->Err(), "nothing sent") == logged);
             ++i) {
            m_sub->WaitForOut("\x01", 5);
            m_bridge->WaitForErr("\x01", 5);
        }
        // Exactly one more: a payload answered twice fails as well as one left unanswered.
        ASSERT_EQ(errors + 1, Seen(kBase + "/error").size()) << m_sub->Out();
        EXPECT_EQ(logged + 1, Count(m_bridge->Err(), "nothing sent")) << m_bridge->Err();
        const std::string error = Seen(kBase + "/error").back();
        EXPECT_EQ(row.topic, json::parse(error).value("topic", "")) << error;
        EXPECT_NE(std::string::npos, error.find(row.why)) << error;
    }
    EXPECT_EQ(sends, SimSends());
    // The one message is still the key pressed at the start.
    EXPECT_EQ(1u, Seen(kBase + "/receiver").size()) << "the bridge's own sends are not reported";

    // SIGTERM: offline published, the learner idle.
    const size_t beforeStop = m_sim->Report().size();
    m_bridge->Signal(SIGTERM);
    const CChildResult result = m_bridge->Wait(10000);
    EXPECT_EQ(130, result.nExit) << result.strErr;
    EXPECT_TRUE(WaitSeen(kBase + "/availability", "offline", 5000)) << m_sub->Out();
    EXPECT_TRUE(m_sim->WaitFor("disarmed", 5000, beforeStop)) << m_sim->Report();
}

TEST_F(MqttBridge, ConnectsWithAPasswordFileAndOverVerifiedTls)
{
    // The file ends in a newline that is not part of the password, so the cases expected online
    // show that the bridge does not send it along. This is the bridge's plain-text file; the
    // broker's own is the separate "passwd".
    WriteText(Dir().File("password"), "s3cret word\n");
    WriteText(Dir().File("wrong"), "guess\n");
    std::filesystem::permissions(Dir().File("password"), std::filesystem::perms::owner_read);
    const struct {
        CBrokerKind kind;
        std::vector<std::string> options; // {DIR} is the test's folder
        bool bOnline;
    } kCases[] = {
        {{"password", true, false}, {"--username", "bridge", "--password-file", "{DIR}/password"}, true},
        {{"TLS verified against the test's CA", false, true}, {"--tls-ca", "{DIR}/ca.pem"}, true},
        {{"TLS and a password", true, true},
         {"--tls-ca", "{DIR}/ca.pem", "--username", "bridge", "--password-file", "{DIR}/password"},
         true},
        {{"a wrong password", true, false}, {"--username", "bridge", "--password-file", "{DIR}/wrong"}, false},
        {{"TLS whose CA the system does not know", false, true}, {}, false},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.kind.name);
        const CBroker broker(Dir(), row.kind);
        PlugSim();
        Subscribe(broker);
        std::vector<std::string> options;
        for (std::string option : row.options) {
            // Replaces the five characters of the mark with the folder's path.
            if (const size_t at = option.find("{DIR}"); at != std::string::npos) option.replace(at, 5, Dir().Path());
            options.push_back(option);
        }
        StartBridge(broker, options);
        // The subscriber is in: a retained message of its own comes back.
        Publish(broker, "probe", "here", true);
        // Being retained, the probe arrives even if the subscriber connects after it was
        // published. Once it is in, a missing "online" in the refused cases is down to the bridge
        // and not to a deaf subscriber.
        ASSERT_TRUE(m_sub->WaitForOut("probe here", 10000)) << m_sub->Err();
        // The cases that must fail spend the whole 3 seconds waiting for a message that should not
        // come, so they get a shorter limit than the others.
        EXPECT_EQ(row.bOnline, WaitSeen(kBase + "/availability", "online", row.bOnline ? 10000 : 3000))
            << m_bridge->Err() << m_sub->Out();
        // Picks out the wrong-password row by its fourth option, the file name before the mark is
        // replaced. The size test comes first because other rows have fewer options.
        if (row.options.size() > 3 && row.options[3] == "{DIR}/wrong") {
            EXPECT_TRUE(m_bridge->WaitForErr("the broker refused the connection", 5000)) << m_bridge->Err();
        }
        m_bridge->Signal(SIGTERM);
        // A bridge that never got through to the broker has to end on the signal with the same
        // code as a connected one.
        EXPECT_EQ(130, m_bridge->Wait(10000).nExit);
        m_sub->Signal(SIGTERM);
        m_sub->Wait(5000);
        // The simulator goes before the next row plugs in its own; this row's broker stops when
        // the loop body ends.
        m_sim.reset();
    }
}

TEST_F(MqttBridge, ComesBackAfterTheBrokerAndTheLearnerWentAway)
{
    CBroker broker(Dir(), {"anonymous", false, false});
    PlugSim();
    StartBridge(broker);
    Subscribe(broker);
    ASSERT_TRUE(WaitSeen(kBase + "/availability", "online", 10000)) << m_bridge->Err();

    // The broker killed and started again: the bridge is back within its
    // backoff, with availability and discovery, and the next command works.
    broker.Stop();
    // The subscriber is replaced too, so its record begins after the restart and an "online" from
    // before cannot satisfy the wait below.
    m_sub->Signal(SIGTERM);
    m_sub->Wait(5000);
    // Keeps the port closed for a while, so this is an outage and not just a dropped connection.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    broker.Start();
    const auto restarted = std::chrono::steady_clock::now();
    Subscribe(broker);
    // The wait is longer than the 31 seconds allowed below, so a bridge that is slightly late is
    // reported as late and not as absent.
    ASSERT_TRUE(WaitSeen(kBase + "/availability", "online", 35000)) << m_bridge->Err();
    EXPECT_LT(std::chrono::steady_clock::now() - restarted, std::chrono::seconds(31));
    // The opening brace asks for a config with content; an empty payload would mean the entity was
    // removed.
    EXPECT_TRUE(m_sub->WaitForOut("homeassistant/infrared/test/emitter/config {", 5000));
    WaitArmed();
    const size_t sends = SimSends();
    Publish(broker, kBase + "/emitter/send", "{\"timings\": [9000, -4500, 560], \"modulation\": 38000}");
    ASSERT_TRUE(m_sim->WaitFor("stopped", 10000, m_sim->Report().size())) << m_bridge->Err();
    EXPECT_EQ(sends + 1, SimSends());

    // The learner unplugged: offline; plugged in again: online, and it
    // receives again.
    m_sim.reset();
    ASSERT_TRUE(WaitSeen(kBase + "/availability", "offline", 10000)) << m_bridge->Err();
    PlugSim();
    // This subscriber already has one "online" from the broker's return, so the learner's return
    // must bring a second.
    ASSERT_TRUE(WaitSeen(kBase + "/availability", "online", 15000, 2)) << m_bridge->Err() << m_sub->Out();
    WaitArmed();
    m_sim->Press("rc5");
    // The first received message this subscriber can see, since the bridge's own send above is not
    // reported.
    EXPECT_TRUE(m_sub->WaitForOut(kBase + "/receiver {", 10000)) << m_bridge->Err();
    // Neither ended it: it still ends cleanly on a signal.
    m_bridge->Signal(SIGHUP);
    EXPECT_EQ(130, m_bridge->Wait(10000).nExit) << m_bridge->Err();
}

// Started without --id, the bridge must take the serial number for its topics, leading zeros
// included.
TEST_F(MqttBridge, TheDeviceIsNamedByTheLearnersSerialNumber)
{
    const CBroker broker(Dir(), {"anonymous", false, false});
    PlugSim();
    Subscribe(broker);
    StartBridge(broker, {}, false);
    // The simulated learner's version lines end with "Serial 00012345".
    ASSERT_TRUE(WaitSeen("irlearner/00012345/availability", "online", 10000)) << m_bridge->Err() << m_sub->Out();
    EXPECT_FALSE(Seen("homeassistant/infrared/00012345/emitter/config").empty()) << m_sub->Out();
}

TEST_F(MqttBridge, ARemovedKeyLosesItsButton)
{
    const CBroker broker(Dir(), {"anonymous", false, false});
    // A button an earlier run announced for a key that is gone since.
    Publish(broker, "homeassistant/button/test/tv_old/config", "{\"name\": \"tv Old\"}", true);
    PlugSim();
    Subscribe(broker);
    StartBridge(broker);
    ASSERT_TRUE(WaitSeen(kBase + "/availability", "online", 10000)) << m_bridge->Err();
    // An empty retained payload makes the broker drop the message, which is how MQTT discovery
    // removes an entity. The old config can satisfy the text search in WaitSeen, so it is the
    // comparison of whole payloads that waits for the empty one.
    EXPECT_TRUE(WaitSeen("homeassistant/button/test/tv_old/config", "", 5000)) << m_sub->Out();

    // The remote loses a key while the bridge runs: its button goes, the
    // event's types follow.
    const std::string remote = kRemote;
    // Cuts the text at the separator in front of Mute, which leaves a valid file holding just
    // Power.
    WriteText(Dir().File("remotes/tv.ir"), remote.substr(0, remote.find("#\nname: Mute")));
    EXPECT_TRUE(WaitSeen("homeassistant/button/test/tv_mute/config", "", 15000)) << m_sub->Out();
    const std::string event = "homeassistant/event/test/received_key/config";
    // The closing bracket right after tv/Power tells the new list from the first one, where
    // tv/Mute follows.
    ASSERT_TRUE(m_sub->WaitForOut("\"event_types\":[\"tv/Power\"]", 5000)) << m_sub->Out();
    EXPECT_EQ(json::array({"tv/Power"}), json::parse(Seen(event).back())["event_types"]);
    // The remaining key must keep its button: its last config is not an empty one.
    EXPECT_NE("", Seen("homeassistant/button/test/tv_power/config").back());
}

} // namespace
