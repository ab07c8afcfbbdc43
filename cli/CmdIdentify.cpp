// identify: a remote found in the code database from a few of its keys,
// learned one by one (or read from files), the ranked candidates printed
// after each; then a key of the leading candidate sent to confirm it, and
// the candidate saved as a remote.
#include <cstdio>
#include <functional>
#include <numeric>
#include <unistd.h>

#include "cli/Interrupt.h"
#include "cli/Options.h"
#include "cli/OutputFile.h"
#include "cli/RemoteFile.h"
#include "cli/Session.h"
#include "cli/core/UserDirs.h"
#include "codedb/CodeDatabase.h"
#include "codedb/Export.h"
#include "codedb/Identify.h"
#include "fnmodel/SubFnCopy.h"
#include "ircode/SignalCode.h"
#include "ircode/formats/Json.h"
#include "ircode/formats/KeySignal.h"
#include "session/LearnerLoop.h"

using namespace ircode;

namespace {

// Narrows the code database down to the remote whose keys are given. RunIdentify checks the
// options and hands them to CIdentifyRun, whose Run opens the database, prepares the identifier
// and feeds signals to Step, either from the learner or from code files. Step makes a key of the
// signal, adds it to the identifier and prints the new ranking. Testing and saving come afterwards
// and work on the first candidate, so Run makes sure that there is one. The learner session is
// created on first use and shared by learning and testing, so a run from files without a test does
// not need it.
constexpr long kDefaultShown = 10;
// Time for the learner to start sending after the command, before the
// frame's own length is waited for.
constexpr int kSendLeadMs = 100;

// Filled and checked by RunIdentify, then only read. An empty strTest or strSave means that step
// was not asked for, and codeFiles decides whether the learner or the files supply the codes.
struct CIdentifyOptions {
    std::string strDb;
    long nKeys = 0; // 0: until one candidate is left or the user stops
    long nShown = kDefaultShown;
    bool bJson = false;
    std::string strTest, strSave;
    std::vector<std::string> codeFiles;
};

// Prints at most shown candidates in the identifier's order, so the first line is the one that a
// test or a save will use.
void PrintText(const CIdentifier& identifier, const std::string& learned, long shown)
{
    std::printf("key %zu: %s\n", identifier.Learned(), learned.c_str());
    const auto& candidates = identifier.Candidates();
    for (size_t i = 0; i < candidates.size() && i < static_cast<size_t>(shown); ++i) {
        const CCandidate& c = candidates[i];
        // The names in matchedKeys are joined with ", " and no leading comma, as in "power, mute".
        // nCopies counts the candidate itself, so 3 prints "and 2 copies". The temporary strings
        // live until the end of the statement, which keeps their c_str() pointers valid for
        // printf.
        std::printf(
            "  %2zu. %s %s (%s) %d key(s) matched: %s, score %.2f%s\n", i + 1, c.file.strCollection.c_str(),
            c.file.strPath.c_str(), c.file.strBrand.c_str(), c.nKeysMatched,
            std::accumulate(c.matchedKeys.begin(), c.matchedKeys.end(), std::string(),
                            [](const std::string& a, const std::string& b) { return a.empty() ? b : a + ", " + b; })
                .c_str(),
            c.dScore, c.nCopies > 1 ? (", and " + std::to_string(c.nCopies - 1) + " copies").c_str() : "");
    }
    // This count comes from the identifier and not from the loop, so it is not cut by shown.
    std::printf("%zu candidate(s) remain\n", identifier.Remaining());
    // When output goes to a pipe it is buffered; the flush lets the reader see each step while the
    // learner waits for the next press.
    std::fflush(stdout);
}

// The object is built as one string that ends in a single newline, so a program can read the
// output line by line, one object for each step.
void PrintJson(const CIdentifier& identifier, long shown)
{
    std::string line = "{\"candidates\": [";
    const auto& candidates = identifier.Candidates();
    char score[32];
    for (size_t i = 0; i < candidates.size() && i < static_cast<size_t>(shown); ++i) {
        const CCandidate& c = candidates[i];
        // The score goes into the object without quotes, as a JSON number: 1.5 becomes 1.5000. The
        // texts go through JsonString, which this value does not need.
        std::snprintf(score, sizeof score, "%.4f", c.dScore);
        line += std::string(i ? ", " : "") + "{\"collection\": " + JsonString(c.file.strCollection) +
                ", \"path\": " + JsonString(c.file.strPath) + ", \"brand\": " + JsonString(c.file.strBrand) +
                ", \"keys_matched\": " + std::to_string(c.nKeysMatched) + ", \"score\": " + score + "}";
    }
    line += "], \"remaining\": " + std::to_string(identifier.Remaining()) + "}\n";
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
}

// Holds the state of one run: the database, the keys learned so far and the session. The global
// and command options are held by reference and must outlive it.
class CIdentifyRun {
public:
    CIdentifyRun(const CGlobalOptions& global, const CIdentifyOptions& options)
        : m_global(global), m_options(options), m_maker(CommandProtocols()), m_identifier(m_db)
    {
    }
    int Run();

private:
    // One step: the code keyed, the candidates printed. False to stop.
    bool Step(const CIrSignal& signal, const CIrSignal* capture, const std::string& from, std::string& error);
    // With nKeys at 0 the first test is off and only a single remaining candidate ends the run.
    // That test waits for at least one learned key, or a database that starts with one candidate
    // would end the run before any press.
    bool Done() const
    {
        return (m_options.nKeys > 0 && static_cast<long>(m_identifier.Learned()) >= m_options.nKeys) ||
               (m_identifier.Learned() > 0 && m_identifier.Remaining() == 1);
    }
    int FromFiles();
    int FromLearner();
    int TestKey(const std::string& name);
    // At a terminal: the leading candidate's keys not learned, and the one
    // the user names to send; "" for none.
    std::string AskKeyToTest();
    int Save();
    CLearnerSession& Session();

    const CGlobalOptions& m_global;
    const CIdentifyOptions& m_options;
    // m_identifier is constructed from m_db, and members are built in the order declared, so the
    // database has to stay above it.
    CCodeDatabase m_db;
    CCodeKeyMaker m_maker;
    CIdentifier m_identifier;
    // Null until Session() is first called.
    std::unique_ptr<CLearnerSession> m_session;
    // Set once the session has been prepared and opened, so that TestKey does not do it a second
    // time after learning.
    bool m_bOpen = false;
};

// False means failure, with the reason in error. A key that was learned before is no failure: it
// returns true and the run goes on.
bool CIdentifyRun::Step(const CIrSignal& signal, const CIrSignal* capture, const std::string& from, std::string& error)
{
    CCodeKey key;
    // The comma expression stores the message and then yields false as the result.
    if (!m_maker.OfSignal(signal, key)) return error = from + ": no durations", false;
    // The learner's code may lose what its capture still shows to a protocol.
    if (CCodeKey raw; key.IsTiming() && capture && m_maker.OfSignal(*capture, raw) && !raw.IsTiming()) key = raw;
    bool isNew = false;
    if (!m_identifier.Add(key, isNew, error)) return false;
    const std::string learned = key.IsTiming() ? "no protocol fits, timing " + key.strText : key.strText;
    // A repeated key leaves here without printing a ranking, so in JSON output it adds no line.
    if (!isNew) {
        PrintNote(m_global, from + ": " + learned + " was learned already; another key, please");
        return true;
    }
    if (m_options.bJson)
        PrintJson(m_identifier, m_options.nShown);
    else
        PrintText(m_identifier, from + ": " + learned, m_options.nShown);
    return true;
}

// Feeds the keys in the order of the files and of the keys within each file. The first file or key
// that cannot be used ends the run with a failure.
int CIdentifyRun::FromFiles()
{
    for (const std::string& path : m_options.codeFiles) {
        CLoadedRemote loaded;
        std::string error;
        if (!LoadRemote(path, nullptr, loaded, error)) {
            PrintError(error);
            return kExitFailure;
        }
        for (const CRemoteKey& key : loaded.remote.keys) {
            // Checked before each key: with --keys 2, once two keys count as learned the next one
            // is not even turned into a signal.
            if (Done()) return kExitOk;
            CIrSignal signal;
            // No capture exists for a key from a file, so Step gets a null pointer and skips its
            // second try at a protocol.
            if (!SignalOfKey(key, CommandProtocols(), signal, error) ||
                !Step(signal, nullptr, path + ":" + key.Name(), error)) {
                PrintError(path + ": " + key.Name() + ": " + error);
                return kExitFailure;
            }
        }
    }
    return kExitOk;
}

// Creating the object does not open the line; callers still have to run Prepare and Open, in that
// order, and record it in m_bOpen.
CLearnerSession& CIdentifyRun::Session()
{
    if (!m_session) m_session = std::make_unique<CLearnerSession>(m_global);
    return *m_session;
}

// The learner armed again and again by the shared loop: each press is one
// step, and the loop stops when identify is done, on Ctrl-C or an error.
class CIdentifyPresses : public ILearnerEvents {
public:
    // The loop takes this object in its own constructor, so it cannot be passed in here; Attach
    // supplies it afterwards.
    CIdentifyPresses(const CGlobalOptions& global, CLearnerSession& session,
                     const std::function<bool(const CKeyPress&, std::string&)>& step, const std::function<bool()>& done)
        : m_global(global), m_session(session), m_step(step), m_done(done)
    {
    }
    // Must be called before the loop runs, because OnPress uses the pointer without testing it.
    void Attach(CLearnerLoop& loop) { m_pLoop = &loop; }
    void OnArmed() override
    {
        // The learner is armed again after a press, so the flag keeps the prompt from being
        // repeated each time.
        if (!m_bPrompted) PrintNote(m_global, "press any key of the remote (Ctrl-C stops)");
        m_bPrompted = true;
    }
    void OnPress(const CKeyPress& press) override
    {
        // A handler returns nothing to the loop, so a failed step is kept in m_bFailed and
        // m_strError, and Stop ends the loop as it does for a finished run.
        if (!m_step(press, m_strError)) {
            m_bFailed = true;
            m_pLoop->Stop();
        } else if (m_done()) {
            m_pLoop->Stop();
        }
    }
    // Does not stop the loop: a bad capture costs one press and the learning goes on.
    void OnFailure(const CCaptureFailure& failure) override
    {
        PrintError(m_session.StatusText(failure.nStatus) + "; press the key again");
    }
    // Copies the text in either case and returns the flag, so the caller should use error only
    // when the result is true.
    bool Failed(std::string& error) const { return error = m_strError, m_bFailed; }

private:
    const CGlobalOptions& m_global;
    CLearnerSession& m_session;
    std::function<bool(const CKeyPress&, std::string&)> m_step;
    std::function<bool()> m_done;
    CLearnerLoop* m_pLoop = nullptr;
    bool m_bPrompted = false, m_bFailed = false;
    std::string m_strError;
};

// Learns until Done, Ctrl-C or an error, then sorts out which of them ended the loop. Ctrl-C
// counts as success, so the keys learned so far can still be tested or saved.
int CIdentifyRun::FromLearner()
{
    CLearnerSession& session = Session();
    if (const int failure = session.Prepare(); failure != kExitOk) return failure;
    if (!session.Open()) return kExitFailure;
    m_bOpen = true;
    CIdentifyPresses presses(
        m_global, session,
        [this](const CKeyPress& press, std::string& error) {
            return Step(SignalFromLearned(press.code), &press.capture, "learned", error);
        },
        [this] { return Done(); });
    CLearnerLoop loop(session.Learner(), session.Watch(), presses, nullptr);
    presses.Attach(loop);
    // Every read and write of the line passes here while the loop holds the
    // thread: where Ctrl-C reaches it.
    session.Watch().SetHook([&loop] {
        // Stop only asks the loop to end; the return value of Run and the checks after it tell why
        // it did.
        if (CInterrupt::Requested()) loop.Stop();
    });
    const bool stopped = loop.Run();
    // The hook refers to the local loop, while the session lives on for TestKey. Left in place, it
    // would use a destroyed object on the next traffic of the line.
    session.Watch().SetHook(nullptr);
    std::string error;
    // Asked first because a failed step also calls Stop: stopped would be true, and the failure
    // would pass for a normal end.
    if (presses.Failed(error)) {
        PrintError(error);
        return kExitFailure;
    }
    // The loop ended without anyone stopping it, which is reported as the learner having gone.
    if (!stopped) {
        PrintError(kLearnerWentAway);
        return kExitFailure;
    }
    if (CInterrupt::Requested()) {
        CInterrupt::Forget(); // Ctrl-C ends the learning, not the command
        PrintNote(m_global, "stopped after " + std::to_string(m_identifier.Learned()) + " key(s)");
    }
    return kExitOk;
}

// Sends one key of the first candidate, which must exist, since front() on an empty list is
// undefined. A name that cannot be used gives kExitUsage; trouble with the database, the key or
// the learner gives kExitFailure or what the session returns.
int CIdentifyRun::TestKey(const std::string& name)
{
    const CCandidate& leader = m_identifier.Candidates().front();
    std::vector<CSignalRecord> signals;
    std::string error;
    if (!m_db.Signals(leader.file.nId, signals, error)) {
        PrintError(error);
        return kExitFailure;
    }
    const auto found =
        std::find_if(signals.begin(), signals.end(), [&](const CSignalRecord& s) { return s.strKey == name; });
    // The message lists the names that would be accepted, since the match is exact and case
    // counts.
    if (found == signals.end()) {
        std::string keys;
        for (const CSignalRecord& s : signals) keys += (keys.empty() ? "" : ", ") + s.strKey;
        PrintError(leader.file.strPath + " has no key '" + name + "'; its keys: " + keys);
        return kExitUsage;
    }
    // A learned key already had its part in the ranking, so the device's answer to it would tell
    // nothing new.
    if (m_identifier.WasLearned(leader.file.nId, name)) {
        PrintError("'" + name + "' was learned; send a key not learned, to confirm");
        return kExitUsage;
    }
    CRemoteKey key;
    CLearnedCode code;
    // Two conversions in a row, from record to remote key and from that to the learner's form; the
    // || stops at the first that fails, so error belongs to that one.
    if (!KeyOfSignal(*found, CommandProtocols(), key, error) || !LearnedOfKey(key, CommandProtocols(), code, error)) {
        PrintError(name + ": " + error);
        return kExitFailure;
    }
    CLearnerSession& session = Session();
    // After learning the line is already open; after a run from files this is where the learner is
    // first needed.
    if (!m_bOpen) {
        if (const int failure = session.Prepare(); failure != kExitOk) return failure;
        if (!session.Open()) return kExitFailure;
        m_bOpen = true;
    }
    CIrLearner& learner = session.Learner();
    // Owned here until the function returns, so the pointer given to the learner stays valid
    // through the wait and the stop below.
    const std::unique_ptr<CIrSubFnObj> subFn = ToSubFn(code);
    if (!learner.DAVOK_StartTestContinuous(subFn.get(), 0)) return session.Fail(learner.m_nLastError);
    const std::vector<long> durations = DurationsUs(code);
    // The 0LL makes the sum a long long, whatever the width of long on the platform.
    const long long frameUs = std::accumulate(durations.begin(), durations.end(), 0LL);
    PrintNote(m_global,
              "sent '" + name + "' of " + leader.file.strPath + " (" + found->strCode + "): did the device respond?");
    // Waits for the lead time plus the length of the code before the stop, which could otherwise
    // cut it off. Durations adding up to 108000 us give 100 + 108 = 208 ms.
    CInterrupt::Rest(kSendLeadMs + static_cast<int>(frameUs / 1000));
    if (!learner.DAVOK_StopTestContinuous()) return session.Fail(learner.m_nLastError);
    return kExitOk;
}

// Needs a first candidate as well, which Run checks before calling. A database error here returns
// "" like an empty answer: the offer is dropped and the run does not fail.
std::string CIdentifyRun::AskKeyToTest()
{
    const CCandidate& leader = m_identifier.Candidates().front();
    std::vector<CSignalRecord> signals;
    std::string error, keys;
    if (!m_db.Signals(leader.file.nId, signals, error)) return "";
    for (const CSignalRecord& signal : signals)
        if (!m_identifier.WasLearned(leader.file.nId, signal.strKey))
            keys += (keys.empty() ? "" : ", ") + signal.strKey;
    if (keys.empty()) return "";
    std::printf("keys of %s not learned: %s\nsend one to confirm (its name; Enter: none): ",
                leader.file.strPath.c_str(), keys.c_str());
    std::fflush(stdout);
    std::string line;
    // Reads one byte at a time up to the newline, waiting through CInterrupt so as not to block in
    // read. End of input also ends the line, and a '\r' is dropped, so "power\r\n" gives "power".
    for (char c = 0; CInterrupt::WaitReadable(STDIN_FILENO, -1) > 0 && ::read(STDIN_FILENO, &c, 1) == 1 && c != '\n';)
        if (c != '\r') line += c;
    return line;
}

// Writes the first candidate in the format that the target's name selects.
int CIdentifyRun::Save()
{
    const CCandidate& leader = m_identifier.Candidates().front();
    std::string error;
    const CFormatRow* format = RemoteSaveFormat(m_options.strSave, error);
    CRemote remote;
    // When format is null the || skips the database, so the error printed is the one from
    // RemoteSaveFormat.
    if (!format || !RemoteOfFile(m_db, CommandProtocols(), leader.file.nId, remote, error)) {
        PrintError(error);
        return kExitFailure;
    }
    CWriteOptions write;
    write.pProtocols = &CommandProtocols();
    write.bParsed = true;
    std::string text;
    CFormatNotes notes;
    // The whole text is made in memory first, and WriteResult runs only if that worked, so a
    // format that cannot hold the remote leaves an existing file as it was.
    if (!format->pfnWrite(remote, write, text, notes, error) || !WriteResult(m_options.strSave, text, error)) {
        PrintError(m_options.strSave + ": " + error);
        return kExitFailure;
    }
    for (const std::string& line : notes.lines) PrintNote(m_global, "  " + line);
    PrintNote(m_global, "saved " + leader.file.strPath + " (" + std::to_string(remote.keys.size()) + " keys) as " +
                            m_options.strSave);
    return kExitOk;
}

// Learning comes first, then the test, then the save. A test that fails returns before Save, so
// nothing is written after it.
int CIdentifyRun::Run()
{
    std::string error;
    // The order matters: the identifier works on m_db, which has to be open before Prepare.
    if (!m_db.Open(m_options.strDb, false, error) || !m_identifier.Prepare(error)) {
        PrintError(error);
        return kExitFailure;
    }
    const int learned = m_options.codeFiles.empty() ? FromLearner() : FromFiles();
    if (learned != kExitOk) return learned;
    // A person at the terminal is offered the test the options did not ask for.
    const bool ask = m_options.strTest.empty() && !m_options.bJson && m_options.codeFiles.empty() &&
                     ::isatty(STDIN_FILENO) && !m_identifier.Candidates().empty();
    const std::string test = ask ? AskKeyToTest() : m_options.strTest;
    // Without a test or a save the run is a success even if no candidate was found; the empty list
    // is an error only for the steps that need a first entry.
    if (test.empty() && m_options.strSave.empty()) return kExitOk;
    if (m_identifier.Candidates().empty()) {
        PrintError("no candidate to test or save: no file of the database holds the keys learned");
        return kExitFailure;
    }
    if (!test.empty())
        if (const int tested = TestKey(test); tested != kExitOk) return tested;
    return m_options.strSave.empty() ? kExitOk : Save();
}

// Checks the options before the database or the learner is touched.
int RunIdentify(const CGlobalOptions& global, const COptions& options)
{
    CIdentifyOptions identify;
    identify.strDb = options.Get("db", UserFile(EUserDir::Data, "codes.sqlite"));
    // The range starts at 1, so 0 cannot be given and keeps its meaning of no limit.
    if (options.Has("keys") && !ParseWhole(options.Get("keys"), 1, 1000, identify.nKeys))
        return UsageError("identify", "--keys takes a number from 1 to 1000, not '" + options.Get("keys") + "'");
    if (options.Has("show") && !ParseWhole(options.Get("show"), 1, 100000, identify.nShown))
        return UsageError("identify", "--show takes a number from 1, not '" + options.Get("show") + "'");
    if (options.Has("format")) {
        const std::string format = options.Get("format");
        if (format != "text" && format != "json")
            return UsageError("identify", "--format takes text or json, not '" + format + "'");
        identify.bJson = format == "json";
    }
    // The two conditions must agree: --code with files passes, and so does neither; --code alone
    // or files without it are refused.
    if (options.Has("code") != !options.positional.empty())
        return UsageError("identify", "--code takes the code files after it; without --code, no files");
    identify.codeFiles = options.positional;
    identify.strTest = options.Get("test");
    identify.strSave = options.Get("save");
    std::string error;
    // The target is tried before learning, so that the user does not press keys for a result that
    // cannot be saved.
    if (!identify.strSave.empty() &&
        (!RemoteSaveFormat(identify.strSave, error) || !CanWriteFile(identify.strSave, error)))
        return UsageError("identify", error);
    // run keeps a reference to identify, which lives in this function until Run has returned.
    CIdentifyRun run(global, identify);
    return run.Run();
}

// The names must match those RunIdentify passes to Has and Get, and the default of 10 in the help
// repeats kDefaultShown, so both change together.
constexpr COptionSpec kOptions[] = {
    {"db", 0, EArgKind::File, "FILE", "the database (default $XDG_DATA_HOME/irlearner/codes.sqlite)"},
    {"code", 0, EArgKind::None, nullptr, "take the codes from the files named (any format) instead of learning"},
    {"keys", 0, EArgKind::Number, "N", "stop after N keys"},
    {"show", 0, EArgKind::Number, "N", "candidates shown after each key (default 10)"},
    {"format", 0, EArgKind::Choice, "F", "text (default) or json (one object a line)", "text json"},
    {"test", 0, EArgKind::Word, "KEY", "then send KEY of the leading candidate (a key not learned)"},
    {"save", 0, EArgKind::File, "REMOTE", "then save the leading candidate as REMOTE (.json, .ir, .lircd.conf)"},
};

} // namespace

// The help describes the fields that PrintJson writes; a change to one needs the other. The extern
// gives the const object external linkage.
extern const CCommand g_cmdIdentify = {
    "identify",
    "find which remote it is from a few of its keys",
    "[--port N|PATH] identify [--keys N] [--format text|json] [--show N]\n"
    "                 [--code FILE...] [--test KEY] [--save REMOTE] [--db FILE]",
    "\n"
    "Learns keys one by one (press any key of the remote; Ctrl-C stops) and after\n"
    "each prints the candidates of the code database (irlearner db import): the\n"
    "collection, file and brand, how many of the learned keys each holds, its\n"
    "score and how many candidates remain. A key that decodes matches by protocol\n"
    "and parameters, one that does not by its timing, which counts for less; a\n"
    "rare code counts for more than a common one; the toggle and the repeat form\n"
    "do not count. Copies of one remote are one candidate. It stops when one\n"
    "candidate is left or after --keys N. --code reads the codes from files.\n"
    "--format json prints one object a line: {\"candidates\": [{\"collection\",\n"
    "\"path\", \"brand\", \"keys_matched\", \"score\"}, ...], \"remaining\": N}.\n",
    kOptions,
    EArgKind::File,
    SIZE_MAX,
    "\n"
    "--test KEY sends that key of the leading candidate, so that the device's\n"
    "answer confirms it (at a terminal, without --test, it asks which key to\n"
    "send); --save writes the leading candidate as a remote.\n",
    "  irlearner identify --keys 3 --test power --save tv.ir\n"
    "  irlearner identify --format json --code vol_up.json mute.ir\n",
    RunIdentify,
};
