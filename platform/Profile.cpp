#include "platform/Profile.h"

#include "platform/FileReplace.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <pwd.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex g_profileMutex;
std::string g_explicitPath;
int g_nLastWriteError = 0;

std::string Trim(std::string_view text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t' || text[begin] == '\r')) ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r')) --end;
    return std::string(text.substr(begin, end - begin));
}

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if ((x >= 'A' && x <= 'Z' ? x + 32 : x) != (y >= 'A' && y <= 'Z' ? y + 32 : y)) return false;
    }
    return true;
}

// One line of INI text, without its line end.
struct Line {
    std::string_view text;
    size_t begin; // offset of the line in the text
    size_t end;   // offset just past its line end
};

std::vector<Line> SplitLines(const std::string& text)
{
    std::vector<Line> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        const size_t stop = nl == std::string::npos ? text.size() : nl;
        size_t contentEnd = stop;
        if (contentEnd > pos && text[contentEnd - 1] == '\r') --contentEnd;
        lines.push_back({std::string_view(text).substr(pos, contentEnd - pos), pos,
                         nl == std::string::npos ? text.size() : nl + 1});
        pos = lines.back().end;
    }
    return lines;
}

// The section a header line opens, or false for any other line.
bool SectionOf(std::string_view line, std::string& name)
{
    const std::string trimmed = Trim(line);
    if (trimmed.size() < 2 || trimmed.front() != '[') return false;
    const size_t close = trimmed.find(']');
    if (close == std::string::npos) return false;
    name = Trim(std::string_view(trimmed).substr(1, close - 1));
    return true;
}

bool KeyOf(std::string_view line, std::string& key, std::string& value)
{
    const std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#') return false;
    const size_t eq = trimmed.find('=');
    if (eq == std::string::npos) return false;
    key = Trim(std::string_view(trimmed).substr(0, eq));
    value = Trim(std::string_view(trimmed).substr(eq + 1));
    return !key.empty();
}

std::string HomeDirectory()
{
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return ".";
}

enum class ReadResult { Ok, Missing, Failed };

// No profile is anywhere near this; a file past it is not one.
constexpr size_t kMaxProfileBytes = 1 << 20;

// Only a regular file is read, opened without waiting (a FIFO planted as the
// profile must not hold the host up) and up to the cap; anything else reads
// as a profile that cannot be read, and so is never replaced either.
ReadResult ReadFile(const std::string& path, std::string& text)
{
    text.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    struct stat st {};
    ReadResult result = ReadResult::Ok;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > static_cast<off_t>(kMaxProfileBytes)) {
        ::close(fd);
        errno = EINVAL;
        return ReadResult::Failed;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) result = ReadResult::Failed;
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
        if (text.size() > kMaxProfileBytes) { // grown while read
            result = ReadResult::Failed;
            errno = EFBIG;
            break;
        }
    }
    ::close(fd);
    return result;
}

// A line break in a name or value would write lines of its own (another
// key, another section); such text is refused, never written.
bool IsOneLine(const std::string& text) { return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos; }

bool CanWrite(const std::string& section, const std::vector<std::pair<std::string, std::string>>& values)
{
    if (!IsOneLine(section) || section.find(']') != std::string::npos) return false;
    for (const auto& [key, value] : values) {
        const std::string trimmed = Trim(key);
        if (!IsOneLine(key) || !IsOneLine(value) || trimmed.empty() || key.find('=') != std::string::npos ||
            trimmed[0] == '[' || trimmed[0] == ';' || trimmed[0] == '#')
            return false;
    }
    return true;
}

// The file a write replaces: the target of a link, so that a profile kept
// elsewhere and linked into place stays linked and gets the values.
std::string WritePath(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

int WriteValues(const char* section, const std::vector<std::pair<std::string, std::string>>& values)
{
    std::lock_guard<std::mutex> lock(g_profileMutex);
    if (!CanWrite(section ? section : "", values)) return g_nLastWriteError = EINVAL;
    const std::string path = WritePath(Profile::GetPath());
    std::string text;
    mode_t mode = 0600;
    int error = 0;
    switch (ReadFile(path, text)) {
    case ReadResult::Ok: {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;
        break;
    }
    case ReadResult::Missing: break;
    case ReadResult::Failed:
        // A profile we cannot read is never replaced: its other lines would be lost.
        error = errno ? errno : EIO;
        break;
    }
    if (!error) error = FileReplace::Replace(path, Profile::ApplyValues(text, section ? section : "", values), mode);
    g_nLastWriteError = error;
    return error;
}

} // namespace

namespace Profile {

void SetPath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_profileMutex);
    g_explicitPath = path;
}

std::string GetPath()
{
    if (!g_explicitPath.empty()) return g_explicitPath;
    if (const char* env = std::getenv("IRLEARNER_PROFILE"); env && *env) return env;
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        base = xdg;
    else
        base = HomeDirectory() + "/.config";
    return base + "/irlearner/irlearner.ini";
}

bool ParseInt(const std::string& text, int& value)
{
    const std::string trimmed = Trim(text);
    if (trimmed.empty()) return false;
    size_t i = 0;
    bool negative = false;
    if (trimmed[0] == '+' || trimmed[0] == '-') {
        negative = trimmed[0] == '-';
        i = 1;
    }
    if (i == trimmed.size()) return false;
    long long v = 0;
    for (; i < trimmed.size(); ++i) {
        if (trimmed[i] < '0' || trimmed[i] > '9') return false;
        v = v * 10 + (trimmed[i] - '0');
        if (v > static_cast<long long>(INT_MAX) + 1) return false;
    }
    if (negative) v = -v;
    if (v < INT_MIN || v > INT_MAX) return false;
    value = static_cast<int>(v);
    return true;
}

bool FindValue(const std::string& text, const std::string& section, const std::string& key, std::string& value)
{
    bool inSection = false;
    for (const Line& line : SplitLines(text)) {
        std::string name, k, v;
        if (SectionOf(line.text, name)) {
            inSection = SameName(name, section);
        } else if (inSection && KeyOf(line.text, k, v) && SameName(k, key)) {
            value = v;
            return true;
        }
    }
    return false;
}

std::string ApplyValues(const std::string& text, const std::string& section,
                        const std::vector<std::pair<std::string, std::string>>& values)
{
    std::string result = text;
    const std::string eol = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    for (const auto& [key, value] : values) {
        const std::vector<Line> lines = SplitLines(result);
        bool inSection = false, sectionSeen = false, done = false;
        size_t insertAt = std::string::npos; // just past the section's last non-blank line
        for (const Line& line : lines) {
            std::string name, k, v;
            if (SectionOf(line.text, name)) {
                if (inSection) break; // the section ended without the key
                inSection = SameName(name, section);
                if (inSection) {
                    sectionSeen = true;
                    insertAt = line.end;
                }
            } else if (inSection && KeyOf(line.text, k, v) && SameName(k, key)) {
                // Keep the key as written and the line end as it was.
                const size_t contentEnd = line.begin + line.text.size();
                result.replace(line.begin, contentEnd - line.begin, k + "=" + value);
                done = true;
                break;
            } else if (inSection && !Trim(line.text).empty()) {
                insertAt = line.end;
            }
        }
        if (done) continue;
        if (sectionSeen) {
            std::string added = key + "=" + value + eol;
            if (insertAt > 0 && insertAt == result.size() && result.back() != '\n') added = eol + added;
            result.insert(insertAt, added);
        } else {
            if (!result.empty() && result.back() != '\n') result += eol;
            if (!result.empty()) result += eol;
            result += "[" + section + "]" + eol + key + "=" + value + eol;
        }
    }
    return result;
}

int GetInt(const char* section, const char* key, int defaultValue)
{
    std::string text, value;
    {
        std::lock_guard<std::mutex> lock(g_profileMutex);
        if (ReadFile(GetPath(), text) != ReadResult::Ok) return defaultValue;
    }
    int parsed = 0;
    if (!FindValue(text, section ? section : "", key ? key : "", value) || !ParseInt(value, parsed))
        return defaultValue;
    return parsed;
}

CString GetString(const char* section, const char* key, const char* defaultValue)
{
    std::string text, value;
    {
        std::lock_guard<std::mutex> lock(g_profileMutex);
        if (ReadFile(GetPath(), text) != ReadResult::Ok) return CString(defaultValue);
    }
    if (!FindValue(text, section ? section : "", key ? key : "", value)) return CString(defaultValue);
    return CString(value);
}

int WriteInts(const char* section, const std::vector<std::pair<std::string, int>>& values)
{
    std::vector<std::pair<std::string, std::string>> texts;
    for (const auto& [key, value] : values) texts.emplace_back(key, std::to_string(value));
    return WriteValues(section, texts);
}

int WriteInt(const char* section, const char* key, int value)
{
    return WriteValues(section, {{key ? key : "", std::to_string(value)}});
}

int WriteString(const char* section, const char* key, const char* value)
{
    return WriteValues(section, {{key ? key : "", value ? value : ""}});
}

int LastWriteError() { return g_nLastWriteError; }

} // namespace Profile
