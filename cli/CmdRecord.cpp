// record: builds a remote key by key, the way irrecord does: each name
// (typed at the prompt, or from a list) is learned, its decode shown, and
// kept, retried or skipped; the remote is saved after every kept key, so
// Ctrl-C keeps all saved so far.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <unistd.h>

#include "cli/Interrupt.h"
#include "cli/LearnRun.h"
#include "cli/Options.h"
#include "cli/OutputFile.h"
#include "cli/RemoteFile.h"
#include "cli/Session.h"
#include "ircode/formats/KeySignal.h"

using namespace ircode;

namespace {

constexpr std::size_t kMaxListBytes = 1 << 20;
// Characters past this count are still read, only not kept, so an overlong line ends at its own
// newline and its rest is not taken as the next answer.
constexpr std::size_t kMaxAnswer = 4096;

// One line from standard input; false at its end or on Ctrl-C.
bool ReadAnswer(std::string& line)
{
    line.clear();
    for (;;) {
        if (CInterrupt::WaitReadable(STDIN_FILENO, -1) <= 0) return false;
        char ch;
        // One byte per read: nothing after the newline is taken, so with piped input the following
        // lines stay there for the next question.
        const ssize_t n = ::read(STDIN_FILENO, &ch, 1);
        // An end of input in the middle of a line still gives that line as an answer; the call
        // after it finds the line empty and returns false.
        if (n <= 0) return !line.empty();
        if (ch == '\n') break;
        if (ch != '\r' && line.size() < kMaxAnswer) line += ch;
    }
    const std::string_view trimmed = line;
    const size_t first = trimmed.find_first_not_of(" \t");
    // For "  s " both first and the last non-blank are 2, so 2 - 2 + 1 = 1 character is kept. A
    // line of blanks becomes empty, the same as Enter. trimmed views line's own buffer and must
    // not be used after this assignment.
    line = first == std::string::npos ? "" : line.substr(first, line.find_last_not_of(" \t") - first + 1);
    return true;
}

// Turns ReadAnswer's false into the answer "\x04", which keeps the end of answers apart from an
// empty line (Enter). Ctrl-C gives the same value, so callers have to test CInterrupt::Requested()
// before they test for it.
std::string Ask(const std::string& prompt)
{
    std::fputs(prompt.c_str(), stdout);
    // The prompt ends without a newline, so a line-buffered stdout would hold it back during the
    // wait.
    std::fflush(stdout);
    std::string answer;
    if (!ReadAnswer(answer)) return "\x04"; // no more answers
    return answer;
}

// kExitOk, kExitFailure for a list file that cannot be read, kExitUsage
// for a list that names no key or one key twice.
int ReadKeyNames(const COptions& options, std::vector<std::string>& names, std::string& error)
{
    std::string text;
    if (options.Has("keys")) {
        text = options.Get("keys");
        // Commas become newlines so that both sources share the splitter below. "A,,B" gives an
        // empty middle line, which is passed over.
        for (char& ch : text)
            if (ch == ',') ch = '\n';
    } else if (options.Has("keys-from")) {
        if (!ReadInput(options.Get("keys-from"), kMaxListBytes, text, error)) return kExitFailure;
    } else {
        // With neither option names stays empty under kExitOk, which RunRecord takes as the sign
        // to ask at the prompt.
        return kExitOk;
    }
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // The last line may lack its newline; end is then text.size(), and end + 1 stops the loop.
        if (end == std::string::npos) end = text.size();
        std::string name = text.substr(at, end - at);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\r' || name.back() == '\t')) name.pop_back();
        name.erase(0, name.find_first_not_of(" \t"));
        if (!name.empty() && name[0] != '#') {
            // A second take of a key would replace the first one kept.
            if (std::find(names.begin(), names.end(), name) != names.end()) {
                error = "the key list names '" + name + "' twice";
                return kExitUsage;
            }
            names.push_back(name);
        }
        at = end + 1;
    }
    // An empty list has to fail: returned with kExitOk it would look like no list at all and start
    // the prompt.
    if (names.empty()) error = "the key list is empty";
    return names.empty() ? kExitUsage : kExitOk;
}

// Two takes of one button: the same protocol and values (the toggle aside,
// which flips with each press), or for codes no protocol fits, the same
// pairs within the learner's own tolerance of an eighth.
bool SameCode(const CRemoteKey& a, const CRemoteKey& b)
{
    const std::optional<CProtocolMatch> first = DecodeKey(a, CommandProtocols());
    const std::optional<CProtocolMatch> second = DecodeKey(b, CommandProtocols());
    // If only one of the two decodes, they count as different; durations are compared only when
    // neither does.
    if (first || second) {
        if (!first || !second || first->strProtocol != second->strProtocol) return false;
        std::map<std::string, long long> left = first->parameters, right = second->parameters;
        left.erase("T");
        right.erase("T");
        return left == right;
    }
    const std::vector<int> x = HeldDurations(a.Signal(), 1), y = HeldDurations(b.Signal(), 1);
    // Two keys without durations are not called the same, so empty signals raise no warning about
    // a copy.
    if (x.empty() || x.size() != y.size()) return false;
    // The tolerance is kept in whole numbers: 560 against 600 differs by 40, and 40 * 8 = 320 is
    // within 600; 560 against 660 gives 100 * 8 = 800, over 660, so the codes differ.
    for (size_t i = 0; i + 1 < x.size(); ++i) // the last space may be a stand-in
        if (std::abs(x[i] - y[i]) * 8 > std::max(x[i], y[i])) return false;
    return true;
}

// The key already in the remote that holds the same code, "" when none: a
// wrong key pressed shows as a copy of one recorded before.
std::string KeyWithSameCode(const std::string& path, const CRemoteKey& key)
{
    std::error_code ec;
    // Before the first key is saved there may be no file, or an empty one: nothing to compare
    // with. The error_code overloads keep a file system error from throwing.
    if (!std::filesystem::exists(path, ec) || std::filesystem::file_size(path, ec) == 0) return "";
    CLoadedRemote loaded;
    std::string error;
    // A remote that does not load also gives "", since the result only feeds a warning; SaveKey
    // reports its own errors.
    if (!LoadRemote(path, nullptr, loaded, error)) return "";
    // A key of the same name is left out, or a new take under --replace would be reported as a
    // copy of the one it replaces.
    for (const CRemoteKey& other : loaded.remote.keys)
        if (other.Name() != key.Name() && SameCode(other, key)) return other.Name();
    return "";
}

// Options, names and the target file are checked before the learner is opened, so a bad list costs
// no key presses. Then each name is learned, judged and saved in turn; saved counts the kept keys
// for the closing notes and for the exit code when the answers run out.
int RunRecord(const CGlobalOptions& global, const COptions& options)
{
    if (options.positional.size() != 1) return UsageError("record", "name the remote file to build");
    if (options.Has("keys") && options.Has("keys-from"))
        return UsageError("record", "--keys and --keys-from exclude each other");
    const std::string path = options.positional[0];
    std::string error;
    std::vector<std::string> names;
    if (const int bad = ReadKeyNames(options, names, error); bad == kExitUsage) {
        return UsageError("record", error);
    } else if (bad != kExitOk) {
        PrintError(error);
        return bad;
    }
    if (bool unreadable = false; !CanSaveKey(path, "", true, error, &unreadable)) {
        if (!unreadable) return UsageError("record", error);
        PrintError(error);
        return kExitFailure;
    }
    const bool replace = options.Has("replace");
    // The whole list is checked up front, so a refused name cannot stop the run halfway through
    // the keys. Names typed at the prompt are checked one at a time in the loop below.
    for (const std::string& name : names)
        if (!CanSaveKey(path, name, replace, error)) return UsageError("record", error);

    CLearnerSession session(global);
    if (const int failure = session.Prepare(); failure != kExitOk) return failure;
    if (!session.Open()) return kExitFailure;
    CLearnRequest request;
    request.eAnswer = ETransmissionAnswer::Continuous;
    if (names.empty())
        std::printf("Type each key's name (LIRC's names, as `irrecord --list-namespace` lists them, such as\n"
                    "KEY_POWER or KEY_VOLUMEUP, let other tools map it); an empty name ends the recording.\n");
    int saved = 0;
    bool listDone = false; // every key of the list was kept or skipped: nothing left to cancel
    for (size_t next = 0;; ++next) {
        std::string name;
        if (names.empty()) {
            name = Ask("key name: ");
            if (CInterrupt::Requested()) break;
            // Both an empty name and the end of input finish the recording normally, with kExitOk
            // even when nothing was saved.
            if (name == "\x04" || name.empty()) break;
            if (!CanSaveKey(path, name, replace, error)) { // asked again, before the learner is armed
                PrintError(error);
                continue;
            }
        } else if (next < names.size()) {
            name = names[next];
        } else {
            listDone = true;
            break;
        }
        // Each pass is one take of the same name. A kept or skipped key leaves the loop by break;
        // an answer that matches nothing below, "r" included, learns the key again, so a typing
        // slip neither saves nor drops it.
        for (;;) {
            std::printf("press '%s' on the remote (Ctrl-C stops; the keys saved so far stay)\n", name.c_str());
            std::fflush(stdout);
            const CLearnResult result = LearnCode(session, request);
            if (result.bLineGone && !CInterrupt::Requested()) {
                PrintError(std::string(kLearnerWentAway) + "; " + std::to_string(saved) + " key(s) saved in " + path);
                return kExitFailure;
            }
            if (result.nStatus == IRL_ERR_ABORT || CInterrupt::Requested()) {
                PrintNote(global, "stopped: " + std::to_string(saved) + " key(s) saved in " + path);
                return kExitCancelled;
            }
            std::string answer;
            // Without a code there is nothing to keep: Enter learns again here, while after a
            // decode it keeps the key.
            if (!result.bHasCode) {
                PrintError(session.StatusReport(result.nStatus));
                answer = Ask("retry or skip? [r/s] ");
            } else {
                const std::string message = session.Learner().GetErrorMessage(result.nStatus).Str();
                const CRemoteKey key = KeyFromLearned(name, result.nStatus, message, result.code);
                std::printf("%s: %s, %d pairs\n", name.c_str(),
                            key.strDecode.empty() ? "no protocol fits" : key.strDecode.c_str(), PairCount(result.code));
                std::fflush(stdout);
                if (const std::string warning = RepeatSplitWarning(result); !warning.empty())
                    PrintError("warning: " + warning);
                // The file is read anew for each take, so keys saved earlier in this run are
                // compared too.
                if (const std::string same = KeyWithSameCode(path, key); !same.empty())
                    PrintError("warning: '" + name + "' has the same code as '" + same + "' in " + path +
                               ": was the right key pressed? (r learns it again)");
                answer = Ask("keep, retry or skip? [k/r/s] ");
                // Empty means Enter. A closed input arrives as "\x04" instead, so it cannot save a
                // key nobody confirmed.
                if (answer == "k" || answer == "keep" || answer.empty()) {
                    CFormatNotes notes;
                    if (!SaveKey(path, key, replace, notes, error)) {
                        PrintError(error);
                        return kExitFailure;
                    }
                    ++saved;
                    PrintNote(global, "saved '" + name + "' (" + std::to_string(saved) + " key(s) in " + path + ")");
                    break;
                }
            }
            // This must come before the "\x04" test: Ask returns that value on Ctrl-C as well, and
            // with keys already saved an interrupt would then return kExitOk.
            if (CInterrupt::Requested()) {
                PrintNote(global, "stopped: " + std::to_string(saved) + " key(s) saved in " + path);
                return kExitCancelled;
            }
            if (answer == "\x04") return saved ? kExitOk : kExitCancelled; // no more answers
            if (answer == "s" || answer == "skip") break;
        }
    }
    PrintNote(global, std::to_string(saved) + " key(s) saved in " + path);
    // Ctrl-C at the name prompt arrives here with listDone false and gives kExitCancelled; one
    // that comes after the list was finished is ignored.
    return CInterrupt::Requested() && !listDone ? kExitCancelled : kExitOk;
}

constexpr COptionSpec kOptions[] = {
    {"keys", 0, EArgKind::Word, "NAME,...", "the key names, in order (else they are typed at a prompt)"},
    {"keys-from", 0, EArgKind::File, "FILE", "the key names, one a line"},
    {"replace", 0, EArgKind::None, nullptr, "replace keys REMOTE already has (else such a name is refused)"},
};

} // namespace

extern const CCommand g_cmdRecord = {
    "record",
    "build a remote key by key: learn, check, keep/retry/skip, save",
    "[--port N|PATH] record REMOTE [--keys NAME,...|--keys-from FILE] [--replace]",
    "\n"
    "For each key name, learns the key, shows its decode and asks whether to keep\n"
    "it (k or Enter), learn it again (r) or skip it (s). REMOTE is saved after\n"
    "every kept key (atomically, under a lock) in the format of its name: .json\n"
    "(irlearner's own), .ir or .lircd.conf. Ctrl-C stops; the keys saved stay.\n"
    "A name REMOTE already has is refused unless --replace is given; a code\n"
    "that equals a key already there is warned about (a wrong key pressed).\n",
    kOptions,
    EArgKind::File,
    1,
    "",
    "  irlearner record tv.json --keys KEY_POWER,KEY_VOLUMEUP,KEY_VOLUMEDOWN\n",
    RunRecord,
};
