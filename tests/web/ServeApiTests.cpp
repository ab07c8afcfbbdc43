// irlearner serve's API against the simulator on a real pseudo-terminal:
// each security rule answered with nothing written or sent, one operation
// at a time, learning, decoding and encoding as the commands answer, remote
// editing through the command's files, sending and stopping, and a stop by
// SIGTERM that leaves the learner idle.
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>
#include <future>
#include <thread>

#include "ircode/formats/Format.h"
#include "tests/cli/CliFixture.h"
#include "tests/support/JsonSchema.h"

using namespace ircode;

namespace {

// The status stays -1 when no HTTP answer came at all, which matches none of the statuses the
// tests expect.
struct CAnswer {
    int nStatus = -1;
    std::string strBody;
    bool bCors = false; // an Access-Control-Allow-Origin header came back
};

// Runs serve as a child process for one test. StartServe must come first: it reads the port and
// the token from the line serve prints, and Ask, Host and Origin build on them. A test checks the
// answers against the simulator's report, the files in Remotes() and the output of the same
// command run directly.
class Serve : public CCliTest {
protected:
    // Runs even when an ASSERT ended the test early, so serve is told to stop in that case too. It
    // comes before the base fixture's own cleanup.
    ~Serve() override
    {
        if (m_pServe && m_pServe->Pid() > 0) {
            m_pServe->Signal(SIGTERM);
            m_pServe->Wait(10000);
        }
    }

    std::string Remotes() const { return Dir().File("remotes"); }

    // A failed ASSERT in here returns from this helper and not from the test that called it.
    void StartServe(const std::string& port)
    {
        m_pServe = std::make_unique<CChildProcess>();
        ASSERT_TRUE(m_pServe->Start(Command({"--port", port, "serve", "--remotes", Remotes()}), Options()));
        // The first full line of output is the URL, so its newline shows that the port and the
        // token can be read.
        ASSERT_TRUE(m_pServe->WaitForOut("\n", 10000)) << m_pServe->Err();
        const std::string url = m_pServe->Out().substr(0, m_pServe->Out().find('\n'));
        const std::string prefix = "http://127.0.0.1:";
        ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
        // stoi stops at the first character that is not a digit: "41234/?token=..." gives 41234.
        // The 7 below is the length of "?token=".
        m_nPort = std::stoi(url.substr(prefix.size()));
        m_strToken = url.substr(url.find("?token=") + 7);
        ASSERT_EQ(m_strToken.size(), 64u);
    }

    std::string Host() const { return "127.0.0.1:" + std::to_string(m_nPort); }
    std::string Origin() const { return "http://" + Host(); }

    // Blocks until the answer is there. Each call makes its own client, so a test may ask from a
    // second thread while another request is still waiting.
    CAnswer Ask(const std::string& method, const std::string& path, const std::string& body = "",
                httplib::Headers headers = {}, bool token = true)
    {
        httplib::Client client("127.0.0.1", m_nPort);
        // Long enough for a learn, which holds its answer back until the capture ends.
        client.set_read_timeout(30, 0);
        // Headers may repeat, so a caller that brings its own Authorization passes token as false;
        // otherwise both would be sent.
        if (token) headers.emplace("Authorization", "Bearer " + m_strToken);
        // A method not named here goes out as DELETE. The body of a GET is dropped, and PUT sends
        // plain text because a remote may be uploaded in a format that is not JSON.
        httplib::Result result = method == "GET"     ? client.Get(path.c_str(), headers)
                                 : method == "POST"  ? client.Post(path.c_str(), headers, body, "application/json")
                                 : method == "PUT"   ? client.Put(path.c_str(), headers, body, "text/plain")
                                 : method == "PATCH" ? client.Patch(path.c_str(), headers, body, "application/json")
                                                     : client.Delete(path.c_str(), headers, body, "application/json");
        CAnswer answer;
        if (!result) return answer;
        answer.nStatus = result->status;
        answer.strBody = result->body;
        answer.bCors = result->has_header("Access-Control-Allow-Origin");
        return answer;
    }

    // The key names of the remote file as the format readers see them.
    std::vector<std::string> KeysOf(const std::string& file)
    {
        CRemote remote;
        CReadChoice choice;
        std::string error;
        // Reads the file on the disk and not the API's answer, so it shows what was really stored.
        EXPECT_TRUE(ReadAnyFormat(ReadText(Remotes() + "/" + file), file, remote, choice, error)) << error;
        return remote.KeyNames();
    }

    // Waits (a bounded while) until no operation holds the learner.
    bool WaitIdle()
    {
        // 250 tries with 20 ms between them make about 5 seconds, plus the time the requests take.
        for (int tries = 0; tries < 250; ++tries) {
            // Matches the answer's text to the letter, the space after the colon included.
            if (Ask("GET", "/api/status").strBody.find("\"running\": null") != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // The result is a whole JSON document. The tests store it as a remote file or put it unquoted
    // into a request body as the value of "code". The exit code is not checked here.
    std::string EncodeJson(const std::vector<std::string>& words)
    {
        std::vector<std::string> args{"--quiet", "encode", "--format", "json"};
        args.insert(args.end(), words.begin(), words.end());
        return Run(args).strOut;
    }

    std::unique_ptr<CChildProcess> m_pServe;
    int m_nPort = 0;
    std::string m_strToken;
};

// Each row is refused for its own reason, and the checks after the loop look at the folder and the
// simulator for traces that a refused request would have left.
TEST_F(Serve, RefusesEveryoneButItsOwnPageAndWritesOrSendsNothing)
{
    const std::unique_ptr<CSimProcess> sim = StartSim(2, "nec", nullptr);
    StartServe(sim->Path());
    const std::string code = ReadText(IRLEARNER_SOURCE_DIR "/tests/data/pronto/nec-38k.hex");
    const std::string keep = EncodeJson({"NEC1", "D=1", "F=2"});
    std::filesystem::create_directories(Remotes());
    // keep.json is the one proper remote. link.json lies in the folder too but points to
    // outside.json beside it, which the API must neither read nor write.
    WriteText(Remotes() + "/keep.json", keep);
    WriteText(Dir().File("outside.json"), keep);
    std::filesystem::create_symlink(Dir().File("outside.json"), Remotes() + "/link.json");
    // Only the first line of the file is used: a raw line break is not allowed inside a JSON
    // string.
    const std::string sendBody = "{\"code\": " + std::string("\"") + code.substr(0, code.find('\n')) + "\"}";
    const std::string keyBody = "{\"name\": \"x\", \"code\": \"" + code.substr(0, code.find('\n')) + "\"}";

    enum class EAuth { None, Wrong, Right };
    enum class EFrom { Own, Foreign, NoOrigin };
    struct Row {
        const char* name;
        const char* method;
        std::string path;
        std::string body;
        EAuth auth;
        bool foreignHost;
        EFrom origin;
        int status;
    };
    // Rows about the token, Host or Origin carry an otherwise usable request, so the refusal comes
    // from the guard. The rows after them have the right token and our Origin, so they get past it
    // and fail on the name, the link, the size or the code. The big upload is one byte over
    // kMaxFormatBytes.
    const Row rows[] = {
        {"no token", "GET", "/api/remotes", "", EAuth::None, false, EFrom::NoOrigin, 401},
        {"no token to learn", "POST", "/api/learn", "{}", EAuth::None, false, EFrom::Own, 401},
        {"a wrong token to send", "POST", "/api/send", sendBody, EAuth::Wrong, false, EFrom::Own, 401},
        {"a foreign Host, token and all", "GET", "/api/remotes/keep.json", "", EAuth::Right, true, EFrom::NoOrigin,
         403},
        {"the page on a foreign Host", "GET", "/", "", EAuth::None, true, EFrom::NoOrigin, 403},
        {"a send from a foreign Origin", "POST", "/api/send", sendBody, EAuth::Right, false, EFrom::Foreign, 403},
        {"a learn from a foreign Origin", "POST", "/api/learn", "{}", EAuth::Right, false, EFrom::Foreign, 403},
        {"a write from a foreign Origin", "PUT", "/api/remotes/new.json", keep, EAuth::Right, false, EFrom::Foreign,
         403},
        {"a delete from a foreign Origin", "DELETE", "/api/remotes/keep.json", "", EAuth::Right, false, EFrom::Foreign,
         403},
        {"a key added from a foreign Origin", "POST", "/api/remotes/keep.json/keys", keyBody, EAuth::Right, false,
         EFrom::Foreign, 403},
        {"a name that is '..'", "PUT", "/api/remotes/..", keep, EAuth::Right, false, EFrom::Own, 400},
        {"a name holding '..'", "PUT", "/api/remotes/..new.json", keep, EAuth::Right, false, EFrom::Own, 400},
        {"a name with a slash", "PUT", "/api/remotes/a%2F..%2F..%2Fnew.json", keep, EAuth::Right, false, EFrom::Own,
         404},
        {"a name starting with a dot", "PUT", "/api/remotes/.hidden.json", keep, EAuth::Right, false, EFrom::Own, 400},
        {"a link out of the folder, read", "GET", "/api/remotes/link.json", "", EAuth::Right, false, EFrom::Own, 400},
        {"a link out of the folder, written", "PUT", "/api/remotes/link.json", keep, EAuth::Right, false, EFrom::Own,
         400},
        {"a key through a link", "POST", "/api/remotes/link.json/keys", keyBody, EAuth::Right, false, EFrom::Own, 400},
        {"a send of a key through a link", "POST", "/api/send", "{\"remote\": \"link.json\", \"key\": \"code\"}",
         EAuth::Right, false, EFrom::Own, 400},
        {"an upload over the formats' limit", "PUT", "/api/remotes/big.json", std::string(kMaxFormatBytes + 1, ' '),
         EAuth::Right, false, EFrom::Own, 413},
        {"a code that is no code", "POST", "/api/send", "{\"code\": \"hello\"}", EAuth::Right, false, EFrom::Own, 400},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        httplib::Headers headers;
        // Keeps serve's real port, so the name is the only thing wrong with this Host.
        if (row.foreignHost) headers.emplace("Host", "evil.example:" + std::to_string(m_nPort));
        // For NoOrigin neither line applies and the header is left out altogether.
        if (row.origin == EFrom::Own) headers.emplace("Origin", Origin());
        if (row.origin == EFrom::Foreign) headers.emplace("Origin", "http://evil.example");
        // Has the length of a real token but not its digits. Ask is told below to add no token of
        // its own, so this one goes alone.
        if (row.auth == EAuth::Wrong) headers.emplace("Authorization", "Bearer " + std::string(64, '0'));
        const CAnswer answer = Ask(row.method, row.path, row.body, headers, row.auth == EAuth::Right);
        EXPECT_EQ(answer.nStatus, row.status) << answer.strBody;
        // Without that header a browser keeps the answer from a page of another origin.
        EXPECT_FALSE(answer.bCors);
        EXPECT_EQ(answer.strBody.find(m_strToken), std::string::npos);
    }
    // Nothing was written, moved or sent; the learner was never armed.
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(Remotes())) files.push_back(entry.path().filename());
    // A directory is listed in no fixed order, so the names are sorted before they are compared.
    // Hidden files are listed too, so a stored .hidden.json would show.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"keep.json", "link.json"}));
    EXPECT_EQ(ReadText(Remotes() + "/keep.json"), keep);
    // A key added through the link would have changed this file.
    EXPECT_EQ(ReadText(Dir().File("outside.json")), keep);
    // The simulator reports a line with "sending" for a transmission and one with "armed" for a
    // learn; neither may be there.
    EXPECT_EQ(sim->Report().find("sending"), std::string::npos) << sim->Report();
    EXPECT_EQ(sim->Report().find("armed"), std::string::npos) << sim->Report();
    EXPECT_EQ(m_pServe->Err().find(m_strToken), std::string::npos) << "no token in the log";
}

TEST_F(Serve, RunsOneOperationAtATimeAndCancelsALearn)
{
    const std::unique_ptr<CSimProcess> sim = StartSim(2, "nec", nullptr); // no key is pressed
    StartServe(sim->Path());
    // The learn does not answer until it is cancelled, so it needs a thread of its own.
    // launch::async matters: the default may put the call off until get(), and the device would
    // then never be armed.
    auto first = std::async(std::launch::async, [&] { return Ask("POST", "/api/learn", "{}"); });
    // Waiting for this makes sure the first learn holds the learner before the second one asks;
    // otherwise either of the two could be refused.
    ASSERT_TRUE(sim->WaitFor("armed\n")) << sim->Report();
    const CAnswer second = Ask("POST", "/api/learn", "{}");
    EXPECT_EQ(second.nStatus, 409);
    EXPECT_NE(second.strBody.find("learn is running"), std::string::npos) << second.strBody;
    // The code is a good one, so the 409 can only be about the running learn.
    const CAnswer send = Ask("POST", "/api/send", "{\"code\": " + EncodeJson({"NEC1", "D=1", "F=2"}) + "}");
    EXPECT_EQ(send.nStatus, 409) << send.strBody;
    EXPECT_EQ(Ask("POST", "/api/learn/cancel").nStatus, 200);
    // The cancelled learn still gets its answer: the same 409 as a refused one, told apart by the
    // message.
    const CAnswer cancelled = first.get();
    EXPECT_EQ(cancelled.nStatus, 409);
    EXPECT_NE(cancelled.strBody.find("cancelled"), std::string::npos) << cancelled.strBody;
    EXPECT_TRUE(sim->WaitFor("disarmed\n")) << sim->Report();
    EXPECT_EQ(sim->Report().find("sending"), std::string::npos);
    // The learn has ended by now, so there is nothing left to cancel and a second cancel is
    // refused.
    EXPECT_EQ(Ask("POST", "/api/learn/cancel").nStatus, 409) << "nothing to cancel";
}

TEST_F(Serve, DetectsLearnsAndReportsEventsAsTheCommandDoes)
{
    // The last argument makes the simulator press a key, where the other tests pass nullptr and
    // none is pressed.
    const std::unique_ptr<CSimProcess> sim = StartSim(2, "nec", "0.2");
    StartServe(sim->Path());
    const CAnswer learner = Ask("GET", "/api/learner");
    EXPECT_EQ(learner.nStatus, 200);
    EXPECT_NE(learner.strBody.find("\"hardware_type\": 2"), std::string::npos) << learner.strBody;
    EXPECT_NE(learner.strBody.find("IR Learner type 2"), std::string::npos) << learner.strBody;

    // Written by the stream's thread alone and read here after join, so it needs no lock.
    std::string seen; // the stream's text, read on its own thread until the capture came
    std::thread stream([&] {
        httplib::Client client("127.0.0.1", m_nPort);
        // Twenty seconds of silence end the request, so join below does not wait for ever on a
        // quiet stream.
        client.set_read_timeout(20, 0);
        client.Get("/api/events", {{"Authorization", "Bearer " + m_strToken}}, [&](const char* data, size_t length) {
            seen.append(data, length);
            // Returning false ends the request. A blank line closes an event, so reading goes on
            // past the event's name until its data has come in full.
            const size_t captured = seen.find("event: captured");
            return captured == std::string::npos || seen.find("\n\n", captured) == std::string::npos;
        });
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the stream is open before the learn
    const CAnswer learned = Ask("POST", "/api/learn", "{}");
    // Must come before the ASSERT: a thread that is destroyed while still joinable ends the whole
    // program.
    stream.join();
    ASSERT_EQ(learned.nStatus, 200) << learned.strBody;
    // learn's JSON as the command writes it, keys and all.
    const nlohmann::json json = nlohmann::json::parse(learned.strBody);
    EXPECT_EQ(SchemaErrors(learned.strBody), "");
    EXPECT_EQ(json["status"], 100);
    EXPECT_EQ(json["decoded"][0]["name"], "NEC1");
    EXPECT_EQ(json["decoded"][0]["parameters"]["F"], 69);
    EXPECT_FALSE(json["pronto"].get<std::string>().empty());
    // The event carries the same code, and where the decode's fields lie
    // in the signal its protocol renders.
    const size_t armed = seen.find("event: armed"), captured = seen.find("event: captured");
    // A stream without an armed event gives npos, which is not below anything, so this fails then
    // too.
    ASSERT_LT(armed, captured) << seen;
    // 6 is the length of "data: ". The event's JSON lies on that one line, so it is cut at the
    // next line break.
    const size_t data = seen.find("data: ", captured) + 6;
    const nlohmann::json event = nlohmann::json::parse(seen.substr(data, seen.find('\n', data) - data));
    // The whole object is compared, so the event must carry all that the learn's own answer held.
    EXPECT_EQ(event["learned"], json);
    EXPECT_EQ(event["layout"]["protocol"], "NEC1");
    std::vector<std::string> fields;
    // Fields marked as derived are left out; what remains must be the protocol's own parameters in
    // this order.
    for (const auto& field : event["layout"]["fields"])
        if (!field["derived"].get<bool>()) fields.push_back(field["name"]);
    EXPECT_EQ(fields, (std::vector<std::string>{"D", "F"}));
}

// Gives the same input to the API and to the command line, and compares the two answers, so
// neither can change without the other.
TEST_F(Serve, DecodesAndEncodesWithTheCommandsAnswers)
{
    const std::unique_ptr<CSimProcess> sim = StartSim(2, "nec", nullptr);
    StartServe(sim->Path());
    const std::string pronto = ReadText(IRLEARNER_SOURCE_DIR "/tests/data/pronto/nec-38k.hex");
    struct Row {
        const char* name;
        const char* path;
        std::string body;
        std::vector<std::string> command; // what the command is given
        std::string input;
        int status;
    };
    // dump() escapes the line breaks of the pronto text, so it can go into the JSON body as a
    // string while the command gets the same text on its standard input.
    const Row rows[] = {
        {"encode",
         "/api/encode",
         R"({"protocol": "NEC1", "parameters": {"D": 4, "F": 8}})",
         {"--quiet", "encode", "--format", "json", "NEC1", "D=4", "F=8"},
         "",
         200},
        {"encode out of range",
         "/api/encode",
         R"({"protocol": "NEC1", "parameters": {"D": 4, "F": 800}})",
         {"--quiet", "encode", "--format", "json", "NEC1", "D=4", "F=800"},
         "",
         400},
        {"encode an unknown protocol",
         "/api/encode",
         R"({"protocol": "Nope", "parameters": {}})",
         {"--quiet", "encode", "--format", "json", "Nope"},
         "",
         400},
        {"encode a name that reads as an option", "/api/encode", R"({"protocol": "--help"})", {}, "", 400},
        {"decode",
         "/api/decode",
         nlohmann::json({{"code", pronto}}).dump(),
         {"--quiet", "decode", "--format", "json", "-"},
         pronto,
         200},
        {"decode what is no signal",
         "/api/decode",
         R"({"code": "hello"})",
         {"--quiet", "decode", "--format", "json", "-"},
         "hello",
         400},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CAnswer answer = Ask("POST", row.path, row.body);
        EXPECT_EQ(answer.nStatus, row.status) << answer.strBody;
        // The row with "--help" as the protocol has no command to compare with: there the word
        // would be read as an option. The API must take it as a name and refuse it.
        if (row.command.empty()) continue;
        const CChildResult command = Run(row.command, row.input);
        const nlohmann::json body = nlohmann::json::parse(answer.strBody);
        if (row.status != 200) {
            const std::string message = command.strErr.substr(0, command.strErr.find('\n'));
            // The command puts "irlearner: " before its message and the API does not, so the
            // prefix is added before comparing. Just the first line of the command's error output
            // counts.
            EXPECT_EQ("irlearner: " + body["error"].get<std::string>(), message);
        } else if (std::string(row.path) == "/api/encode") {
            // Compared as text and not as parsed JSON, so spacing and the order of fields must
            // agree too.
            EXPECT_EQ(answer.strBody, command.strOut);
        } else {
            // The API answers with an array, while the command writes one document a line; the
            // first of each is compared.
            EXPECT_EQ(body[0], nlohmann::json::parse(command.strOut.substr(0, command.strOut.find('\n'))));
        }
    }
}

// Uploads a remote, edits it step by step and deletes it, reading the stored file back after each
// edit.
TEST_F(Serve, EditsRemotesThroughTheCommandsFiles)
{
    const std::unique_ptr<CSimProcess> sim = StartSim(2, "nec", nullptr);
    StartServe(sim->Path());
    WriteText(Dir().File("key.json"), EncodeJson({"NEC1", "D=4", "F=8"}));
    const std::string flipper = Run({"--quiet", "convert", "key.json", "--to", "flipper", "--name", "power"}).strOut;
    ASSERT_FALSE(flipper.empty());

    // The name has no extension and the body is in Flipper's format, yet the remote is stored as
    // tv.json: an upload is converted to JSON.
    const CAnswer put = Ask("PUT", "/api/remotes/tv", flipper);
    ASSERT_EQ(put.nStatus, 201) << put.strBody;
    EXPECT_NE(put.strBody.find("\"read_as\": \"flipper\""), std::string::npos) << put.strBody;
    EXPECT_EQ(KeysOf("tv.json"), (std::vector<std::string>{"power"}));
    EXPECT_NE(Ask("GET", "/api/remotes").strBody.find("\"tv.json\""), std::string::npos);

    const std::string mute = EncodeJson({"NEC1", "D=4", "F=9"});
    struct Row {
        const char* name;
        const char* method;
        std::string path;
        std::string body;
        int status;
        std::vector<std::string> keys; // afterwards
    };
    // The rows build on each other, so their order matters: each starts from the file the one
    // before left, and a refused edit lists the same keys again. The replacing code comes from a
    // file whose key is called "power", but the key stays "mute". Positions count from 0, so with
    // two keys the last is 1 and 2 is refused. A missing key gives 400, a missing remote 404.
    const Row rows[] = {
        {"add a learned code",
         "POST",
         "/api/remotes/tv.json/keys",
         "{\"name\": \"mute\", \"code\": " + mute + "}",
         201,
         {"power", "mute"}},
        {"add it again",
         "POST",
         "/api/remotes/tv.json/keys",
         "{\"name\": \"mute\", \"code\": " + mute + "}",
         409,
         {"power", "mute"}},
        {"replace it",
         "POST",
         "/api/remotes/tv.json/keys",
         "{\"name\": \"mute\", \"replace\": true, \"code\": " + nlohmann::json(flipper).dump() + "}",
         201,
         {"power", "mute"}},
        {"a key with no name",
         "POST",
         "/api/remotes/tv.json/keys",
         "{\"name\": \"\", \"code\": " + mute + "}",
         400,
         {"power", "mute"}},
        {"rename", "PATCH", "/api/remotes/tv.json/keys/mute", R"({"name": "silence"})", 200, {"power", "silence"}},
        {"rename onto another key",
         "PATCH",
         "/api/remotes/tv.json/keys/silence",
         R"({"name": "power"})",
         400,
         {"power", "silence"}},
        {"move", "PATCH", "/api/remotes/tv.json/keys/silence", R"({"position": 0})", 200, {"silence", "power"}},
        {"move past the end",
         "PATCH",
         "/api/remotes/tv.json/keys/silence",
         R"({"position": 2})",
         400,
         {"silence", "power"}},
        {"duplicate",
         "POST",
         "/api/remotes/tv.json/duplicate/power",
         R"({"name": "power2"})",
         201,
         {"silence", "power", "power2"}},
        {"delete a key", "DELETE", "/api/remotes/tv.json/keys/silence", "", 200, {"power", "power2"}},
        {"delete a key that is not there", "DELETE", "/api/remotes/tv.json/keys/nope", "", 400, {"power", "power2"}},
        {"a key of a remote that is not there",
         "PATCH",
         "/api/remotes/none.json/keys/a",
         R"({"name": "b"})",
         404,
         {"power", "power2"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CAnswer answer = Ask(row.method, row.path, row.body);
        EXPECT_EQ(answer.nStatus, row.status) << answer.strBody;
        // Checked after refused edits too, so a request that fails must leave the keys as they
        // were.
        EXPECT_EQ(KeysOf("tv.json"), row.keys);
    }
    // Every export is the file convert writes from the same remote.
    for (const char* format : {"lirc", "flipper", "pronto", "broadlink", "json"}) {
        SCOPED_TRACE(format);
        const CAnswer exported = Ask("GET", std::string("/api/remotes/tv.json?format=") + format);
        EXPECT_EQ(exported.nStatus, 200);
        // Both start from the same stored file, and the texts must match to the last character.
        EXPECT_EQ(exported.strBody, Run({"--quiet", "convert", Remotes() + "/tv.json", "--to", format}).strOut);
    }
    EXPECT_EQ(Ask("GET", "/api/remotes/tv.json?format=nope").nStatus, 400);
    EXPECT_EQ(Ask("DELETE", "/api/remotes/tv.json").nStatus, 200);
    // Looks at the disk itself: the delete must remove the file and not just drop it from the
    // list.
    EXPECT_FALSE(std::filesystem::exists(Remotes() + "/tv.json"));
    EXPECT_EQ(Ask("GET", "/api/remotes/tv.json").nStatus, 404);
}

TEST_F(Serve, SendsAKeyOrACodeAndStops)
{
    const std::unique_ptr<CSimProcess> sim = StartSim(2, "nec", nullptr);
    StartServe(sim->Path());
    // convert writes tv.json straight into this folder below, with no upload that could create it
    // first.
    std::filesystem::create_directories(Remotes());
    WriteText(Dir().File("key.json"), EncodeJson({"NEC1", "D=4", "F=8"}));
    ASSERT_EQ(Run({"--quiet", "convert", "key.json", "-o", Remotes() + "/tv.json", "--name", "power"}).nExit, 0);

    // Three refusals: a key the remote does not have, "once" together with a count, and a negative
    // time. Each must be settled before the device is touched.
    EXPECT_EQ(Ask("POST", "/api/send", R"({"remote": "tv.json", "key": "nope"})").nStatus, 404);
    EXPECT_EQ(Ask("POST", "/api/send", R"({"remote": "tv.json", "key": "power", "once": true, "count": 2})").nStatus,
              400);
    EXPECT_EQ(Ask("POST", "/api/send", R"({"remote": "tv.json", "key": "power", "seconds": -1})").nStatus, 400);
    EXPECT_EQ(sim->Report().find("sending"), std::string::npos) << "refused sends reach nothing";

    // 202 means the send was accepted, not finished, so the test follows it in the simulator's
    // report.
    EXPECT_EQ(Ask("POST", "/api/send", R"({"remote": "tv.json", "key": "power", "once": true})").nStatus, 202);
    ASSERT_TRUE(sim->WaitFor("sending frame")) << sim->Report();
    ASSERT_TRUE(sim->WaitFor("stopped\n")) << sim->Report();
    // The simulator can report the stop before serve has let go of the learner. Without this wait
    // the next send could be refused with 409.
    ASSERT_TRUE(WaitIdle());

    // Until stopped: the stop ends it at once.
    const size_t from = sim->Report().size();
    // The code is a whole JSON document here and not a string. With neither once, count nor
    // seconds the send goes on until it is stopped.
    EXPECT_EQ(Ask("POST", "/api/send", "{\"code\": " + ReadText(Dir().File("key.json")) + "}").nStatus, 202);
    ASSERT_TRUE(sim->WaitFor("sending frame", 10000, from)) << sim->Report();
    // The message names the running operation: "send is running" here, "learn is running" in the
    // test of two learns.
    const CAnswer busy = Ask("POST", "/api/learn", "{}");
    EXPECT_EQ(busy.nStatus, 409);
    EXPECT_NE(busy.strBody.find("send is running"), std::string::npos) << busy.strBody;
    EXPECT_EQ(Ask("POST", "/api/stop").nStatus, 200);
    EXPECT_TRUE(sim->WaitFor("stopped\n", 2000, from)) << sim->Report();
}

// Stops serve in the middle of a capture and then of a transmission. It must exit with 0, and the
// simulator must see the operation ended.
TEST_F(Serve, SigtermLeavesTheLearnerIdle)
{
    struct Row {
        const char* name;
        const char* path;
        std::string body;
        const char* busy;  // what the simulator reports once it runs
        const char* after; // and once serve has gone
    };
    // 60 seconds is far longer than the waits below, so a "stopped" seen there comes from the
    // signal and not from the send running out.
    const std::string code = "{\"code\": " + EncodeJson({"NEC1", "D=4", "F=8"}) + ", \"seconds\": 60}";
    const Row rows[] = {
        {"a capture", "/api/learn", "{}", "armed\n", "disarmed\n"},
        {"a transmission", "/api/send", code, "sending frame", "stopped\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::unique_ptr<CSimProcess> sim = StartSim(2, "nec", nullptr);
        // The second round replaces the first serve, and its port and token, with new ones.
        StartServe(sim->Path());
        // A learn would hold its answer back and block the test before it could send the signal,
        // so the request runs on another thread.
        auto asked = std::async(std::launch::async, [&] { return Ask("POST", row.path, row.body); });
        // The signal must not go out earlier, or serve could end before the operation had begun
        // and the row would prove nothing.
        ASSERT_TRUE(sim->WaitFor(row.busy)) << sim->Report();
        m_pServe->Signal(SIGTERM);
        const CChildResult ended = m_pServe->Wait(10000);
        EXPECT_EQ(ended.nExit, 0) << ended.strErr;
        // serve has exited by now. The simulator is a process of its own, so its report can still
        // be read.
        EXPECT_TRUE(sim->WaitFor(row.after, 3000)) << sim->Report();
        // The answer itself does not matter, since serve may have gone before giving it. Waiting
        // for it makes sure that thread has finished with the port and token before the next round
        // sets them anew.
        asked.get();
    }
}

} // namespace
