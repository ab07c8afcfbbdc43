// The four preferences the profile keeps, as rows (name, range, defaults),
// and the check of a profile's text: values out of range, values that are no
// whole number, and lines that are no section, key or comment.
#pragma once

#include <span>
#include <string>
#include <vector>

enum class EPref { SampleRate, SignalOptimization, SampleLength, ComPort };

struct CPrefKey {
    EPref eKey;
    const char* pszName;
    long nLow, nHigh;
    const char* pszAllowed;
    int nReadDefault;    // what the learner reads when the key is missing or no number
    int nLearnerDefault; // the learner's own default, the one a fix suggests
};

std::span<const CPrefKey> PrefKeys();
// The row of that name, in any case; nullptr for none.
const CPrefKey* FindPrefKey(const std::string& name);
// "SampleRate, SignalOptimization, SampleLength, ComPort".
std::string PrefKeyNames();

struct CProfileFinding {
    int nLine = 0;          // from 1
    std::string strText;    // the line as written (control bytes shown as ?)
    std::string strProblem; // what is wrong and what the learner makes of it
    bool bOutOfRange = false;
    const CPrefKey* pKey = nullptr; // the key the line sets; nullptr for a line not read
};

// Every line of the profile text that the learner cannot use as written.
std::vector<CProfileFinding> CheckProfileText(const std::string& text);
// The keys of the learner's section that the text does not set.
std::vector<const CPrefKey*> MissingPrefKeys(const std::string& text);
// The profile file's text; empty when it is missing, unreadable, no regular
// file or larger than any profile.
std::string ReadProfileText(const std::string& path);
// The file a write of the profile replaces: the profile, or the file a link
// there leads to (the library writes through it).
std::string ProfileWritePath();
