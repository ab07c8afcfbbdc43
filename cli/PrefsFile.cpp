#include "cli/PrefsFile.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/Cli.h"
#include "ircode/TextScan.h"
#include "platform/Profile.h"

using namespace ircode;

namespace {

constexpr const char* kSection = "IR Learner";

constexpr CPrefKey kKeys[] = {
    {EPref::SampleRate, "SampleRate", 1, 3, "1, 2 or 3", 2, 2},
    {EPref::SignalOptimization, "SignalOptimization", 0, 1, "0 (on) or 1 (off)", 1, 0},
    {EPref::SampleLength, "SampleLength", 1, 255, "a number from 1 to 255", 2, 2},
    {EPref::ComPort, "ComPort", 0, 9999, "a port number (0 for none)", 0, 0},
};

// The line with control bytes shown as '?', so that a binary file prints as text.
std::string Printable(const std::string& line)
{
    std::string shown;
    for (char ch : line) shown += std::iscntrl(static_cast<unsigned char>(ch)) && ch != '\t' ? '?' : ch;
    return shown.size() > 60 ? shown.substr(0, 57) + "..." : shown;
}

bool HasControlBytes(const std::string& line)
{
    for (char ch : line)
        if (std::iscntrl(static_cast<unsigned char>(ch)) && ch != '\t' && ch != '\r') return true;
    return false;
}

// Calls onKey(lineNumber, key, value) for every key of the learner's
// section, and onBad(lineNumber, line) for every line that is no section,
// key, comment or blank.
template <typename OnKey, typename OnBad>
void ForEachLine(const std::string& text, OnKey onKey, OnBad onBad)
{
    std::istringstream lines(text);
    std::string line;
    bool inSection = false;
    for (int number = 1; std::getline(lines, line); ++number) {
        const std::string_view trimmed = TrimBlanks(line);
        if (HasControlBytes(line)) {
            onBad(number, line);
        } else if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#') {
            continue;
        } else if (trimmed.front() == '[' && trimmed.back() == ']') {
            inSection = SameText(TrimBlanks(trimmed.substr(1, trimmed.size() - 2)), kSection);
        } else if (const size_t equals = trimmed.find('='); equals != std::string::npos && equals > 0) {
            if (inSection)
                onKey(number, line, std::string(TrimBlanks(trimmed.substr(0, equals))),
                      std::string(TrimBlanks(trimmed.substr(equals + 1))));
        } else {
            onBad(number, line);
        }
    }
}

} // namespace

std::span<const CPrefKey> PrefKeys() { return kKeys; }

const CPrefKey* FindPrefKey(const std::string& name)
{
    for (const CPrefKey& key : kKeys)
        if (SameText(name, key.pszName)) return &key;
    return nullptr;
}

std::string PrefKeyNames()
{
    std::string names;
    for (const CPrefKey& key : kKeys) names += (names.empty() ? "" : ", ") + std::string(key.pszName);
    return names;
}

std::vector<CProfileFinding> CheckProfileText(const std::string& text)
{
    std::vector<CProfileFinding> findings;
    ForEachLine(
        text,
        [&](int number, const std::string& line, const std::string& name, const std::string& value) {
            const CPrefKey* key = FindPrefKey(name);
            if (!key) return;
            const std::string fix =
                "`" + PrefsCommand(std::string("set ") + key->pszName + "=" + std::to_string(key->nLearnerDefault)) +
                "`";
            int parsed = 0;
            if (!Profile::ParseInt(value, parsed)) {
                findings.push_back({number, Printable(line),
                                    "not a whole number: read as " + std::to_string(key->nReadDefault) + "; " + fix,
                                    false, key});
            } else if (parsed < key->nLow || parsed > key->nHigh) {
                findings.push_back({number, Printable(line),
                                    std::string("out of range: takes ") + key->pszAllowed + "; " + fix, true, key});
            }
        },
        [&](int number, const std::string& line) {
            findings.push_back({number, Printable(line), "not a section, key or comment: not read", false, nullptr});
        });
    return findings;
}

std::vector<const CPrefKey*> MissingPrefKeys(const std::string& text)
{
    std::vector<const CPrefKey*> missing;
    for (const CPrefKey& key : kKeys) {
        std::string value;
        if (!Profile::FindValue(text, kSection, key.pszName, value)) missing.push_back(&key);
    }
    return missing;
}

std::string ReadProfileText(const std::string& path)
{
    constexpr std::size_t kMaxProfileBytes = 1 << 20;
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return text;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= off_t(kMaxProfileBytes)) {
        char buffer[4096];
        for (ssize_t n; text.size() <= kMaxProfileBytes && (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            text.append(buffer, size_t(n));
        }
    }
    ::close(fd);
    return text.size() > kMaxProfileBytes ? std::string() : text;
}

std::string ProfileWritePath()
{
    const std::string path = Profile::GetPath();
    struct stat st {};
    char resolved[PATH_MAX];
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode) || !::realpath(path.c_str(), resolved)) return path;
    return resolved;
}
