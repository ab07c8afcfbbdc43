// prefs: the four persistent preferences, shown, set (checked first, then
// stored in one write) or reset to the learner's defaults.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "cli/FileCommit.h"
#include "cli/Interrupt.h"
#include "cli/Options.h"
#include "cli/PrefsFile.h"
#include "cli/Session.h"
#include "platform/Profile.h"

namespace {

// Shows and changes the stored preferences through the learner object, without opening a port. The
// learner hands them out as two structures; this type joins them so that one key can address a
// value in either. RunPrefs checks the words first, then loads the profile, and only after that
// changes anything. Both set and reset end in Save, which passes the complete pair to the learner,
// writes it and prints the outcome through Show, the same listing that the show action gives.
struct CPrefs {
    CIrLearner::tagPreferences prefs;
    CIrLearner::tagPortSettings port;
    // Returns a reference, so the same lookup serves printing and assignment. The switch has no
    // default: a key added to EPref without a case here would end up reading and writing nComPort.
    int& Field(EPref key)
    {
        switch (key) {
        case EPref::SampleRate: return prefs.nSampleRate;
        case EPref::SignalOptimization: return prefs.nSignalOptimization;
        case EPref::SampleLength: return prefs.nSampleLength;
        case EPref::ComPort: break;
        }
        return port.nComPort;
    }
};

// The values as the learner reads them, each line it cannot use as written
// marked with what is wrong and the line that fixes it.
void Show(CIrLearner& learner)
{
    CPrefs current;
    learner.GetPrefs(&current.prefs, &current.port);
    const std::string path = Profile::GetPath();
    // The findings come from the text of the profile and not from the learner, whose plain numbers
    // no longer tell how a line was written.
    const std::vector<CProfileFinding> findings = CheckProfileText(ReadProfileText(path));
    std::printf("# %s [IR Learner]\n", path.c_str());
    for (const CPrefKey& key : PrefKeys()) {
        std::printf("%s=%d", key.pszName, current.Field(key.eKey));
        // Compares addresses, not names: a finding has to point into the same table that
        // PrefKeys() returns, as a copy of the key would never match.
        for (const CProfileFinding& finding : findings)
            if (finding.pKey == &key) std::printf("   # line %d: %s", finding.nLine, finding.strProblem.c_str());
        std::printf("\n");
    }
    // Lines that belong to none of the keys have no row above to be attached to, so they are
    // listed at the end with their own text.
    for (const CProfileFinding& finding : findings)
        if (!finding.pKey)
            std::printf("# line %d '%s': %s\n", finding.nLine, finding.strText.c_str(), finding.strProblem.c_str());
}

// The value of a key=value word, or a usage error's text.
bool ParseValue(const CPrefKey& key, std::string value, int& number, std::string& error)
{
    // A port is named as --port names it: 3 or COM3.
    if (key.eKey == EPref::ComPort && value.size() > 3 && (value.rfind("COM", 0) == 0 || value.rfind("com", 0) == 0))
        value = value.substr(3);
    // COM3 arrives here as 3. A bare COM is not longer than three characters, so it keeps its
    // letters and is judged as written.
    long parsed;
    if (ParseWhole(value, key.nLow, key.nHigh, parsed)) {
        number = static_cast<int>(parsed);
        return true;
    }
    // number is left unset on this path, so the caller must not use it after false. The message
    // quotes the value without its COM prefix: COMx is reported as 'x'.
    error = std::string(key.pszName) + " takes " + key.pszAllowed + ", not '" + value + "'";
    if (key.eKey == EPref::ComPort && value.find('/') != std::string::npos)
        error += "; for a device path use --port PATH";
    return false;
}

// Stores the values in one write of the profile, unless an interrupt came
// first; with askAgain the transmission-type question is asked again too.
int Save(CLearnerSession& session, CPrefs& prefs, bool askAgain = false)
{
    CIrLearner& learner = session.Learner();
    RemoveStaleTemporaries(ProfileWritePath());
    if (!CInterrupt::BeginCommit()) return kExitCancelled;
    if (askAgain) Profile::WriteInt("IR Learner", "DontAsk", 0);
    learner.SetPrefs(&prefs.prefs, &prefs.port);
    learner.SavePreferences();
    CInterrupt::EndCommit(Profile::LastWriteError() == 0);
    if (const int error = Profile::LastWriteError(); error != 0) {
        PrintError("cannot write the profile " + Profile::GetPath() + ": " + std::strerror(error));
        return kExitFailure;
    }
    Show(learner);
    return kExitOk;
}

int RunPrefs(const CGlobalOptions& global, const COptions& options)
{
    const std::vector<std::string>& words = options.positional;
    const std::string action = words.empty() ? "show" : words[0];
    if ((action == "show" || action == "reset") && words.size() > 1)
        return UsageError("prefs", action + " takes no arguments");
    if (action != "show" && action != "set" && action != "reset")
        return UsageError("prefs", "unknown action '" + action + "' (show, set KEY=VALUE... or reset)");
    if (action == "set" && words.size() < 2) return UsageError("prefs", "set needs KEY=VALUE");

    // Every value is checked before anything is written.
    std::vector<std::pair<EPref, int>> changes;
    for (size_t i = 1; action == "set" && i < words.size(); ++i) {
        const size_t equals = words[i].find('=');
        if (equals == std::string::npos) return UsageError("prefs", "'" + words[i] + "' is not KEY=VALUE");
        const std::string name = words[i].substr(0, equals);
        const CPrefKey* key = FindPrefKey(name);
        if (!key) return UsageError("prefs", "unknown key '" + name + "' (" + PrefKeyNames() + ")");
        int number;
        if (std::string error; !ParseValue(*key, words[i].substr(equals + 1), number, error))
            return UsageError("prefs", error);
        changes.emplace_back(key->eKey, number);
    }

    CLearnerSession session(global);
    CIrLearner& learner = session.Learner();
    session.LoadPreferences();
    if (action == "reset") {
        // The port is where the learner is plugged in, not a setting to undo.
        CPrefs defaults, current;
        learner.GetPrefs(&current.prefs, &current.port);
        learner.GetPrefDefaults(&defaults.prefs, &defaults.port);
        defaults.port = current.port;
        PrintNote(global, "the learner's defaults restored; ComPort kept (" + std::to_string(current.port.nComPort) +
                              "): `" + PrefsCommand("set ComPort=0") + "` clears it");
        return Save(session, defaults, true); // the transmission-type question is asked again
    }
    if (action == "show") {
        Show(learner);
        return kExitOk;
    }
    CPrefs prefs;
    learner.GetPrefs(&prefs.prefs, &prefs.port);
    for (const auto& [key, value] : changes) prefs.Field(key) = value;
    return Save(session, prefs);
}

} // namespace

// The number of words is left open here, so RunPrefs checks it for each action: none beyond the
// action for show and reset, at least one pair for set.
extern const CCommand g_cmdPrefs = {
    "prefs",
    "show, set or reset the stored preferences",
    "[--profile FILE] prefs [show | set KEY=VALUE... | reset]",
    "\n"
    "The four preferences kept in the profile, section [IR Learner]:\n"
    "  SampleRate          1, 2 or 3 (the learner's sample clock: 62.5, 125 or 500 ns)\n"
    "  SignalOptimization  0 groups near-equal durations (on), 1 keeps them as measured\n"
    "  SampleLength        1 to 255, sent to the learner before a capture (default 2)\n"
    "  ComPort             the port number used when --port is not given (0: none)\n"
    "`show` marks every value out of its range and every line the learner cannot\n"
    "read, with the `prefs set` line that fixes it. `reset` stores the learner's\n"
    "defaults (optimisation on) and keeps ComPort. ComPort takes 3 or COM3.\n",
    {},
    EArgKind::Word,
    SIZE_MAX,
    "",
    "  irlearner prefs set ComPort=3 SignalOptimization=0\n",
    RunPrefs,
};
