// prefs: the four persistent preferences, shown, set (checked first, then
// stored in one write) or reset to the learner's defaults.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "cli/Options.h"
#include "cli/Session.h"
#include "platform/Profile.h"

namespace {

enum class EPref { SampleRate, SignalOptimization, SampleLength, ComPort };

struct CPrefKey {
    EPref eKey;
    const char* pszName;
    long nLow, nHigh;
    const char* pszAllowed;
};

constexpr CPrefKey kKeys[] = {
    {EPref::SampleRate, "SampleRate", 1, 3, "1, 2 or 3"},
    {EPref::SignalOptimization, "SignalOptimization", 0, 1, "0 (on) or 1 (off)"},
    {EPref::SampleLength, "SampleLength", 1, 255, "a number from 1 to 255"},
    {EPref::ComPort, "ComPort", 0, 9999, "a port number (0 for none)"},
};

struct CPrefs {
    CIrLearner::tagPreferences prefs;
    CIrLearner::tagPortSettings port;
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

bool SameName(const std::string& a, const char* b)
{
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

void Show(CIrLearner& learner)
{
    CPrefs current;
    learner.GetPrefs(&current.prefs, &current.port);
    std::printf("# %s [IR Learner]\n", Profile::GetPath().c_str());
    for (const CPrefKey& key : kKeys) std::printf("%s=%d\n", key.pszName, current.Field(key.eKey));
}

int Save(CLearnerSession& session, CPrefs& prefs)
{
    CIrLearner& learner = session.Learner();
    learner.SetPrefs(&prefs.prefs, &prefs.port);
    learner.SavePreferences();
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
        const std::string name = words[i].substr(0, equals), value = words[i].substr(equals + 1);
        const CPrefKey* key = nullptr;
        for (const CPrefKey& k : kKeys)
            if (SameName(name, k.pszName)) key = &k;
        if (!key)
            return UsageError("prefs",
                              "unknown key '" + name + "' (SampleRate, SignalOptimization, SampleLength, ComPort)");
        long number;
        if (!ParseWhole(value, key->nLow, key->nHigh, number)) {
            std::string text = std::string(key->pszName) + " takes " + key->pszAllowed + ", not '" + value + "'";
            if (key->eKey == EPref::ComPort && value.find('/') != std::string::npos)
                text += "; for a device path use --port PATH";
            return UsageError("prefs", text);
        }
        changes.emplace_back(key->eKey, static_cast<int>(number));
    }

    CLearnerSession session(global);
    CIrLearner& learner = session.Learner();
    if (action == "reset") {
        CPrefs defaults;
        learner.GetPrefDefaults(&defaults.prefs, &defaults.port);
        return Save(session, defaults);
    }
    session.LoadPreferences();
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
    "`reset` stores the learner's defaults (optimisation on).\n",
    {},
    EArgKind::Word,
    SIZE_MAX,
    "",
    "  irlearner prefs set ComPort=3 SignalOptimization=0\n",
    false,
    RunPrefs,
};
