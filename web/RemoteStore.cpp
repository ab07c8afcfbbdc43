/*
 * Turns a name from the page into a path inside one folder, and lists that folder by the same
 * test. Resolve judges the text of the name first and then looks at what lies on disk;
 * ResolveExisting adds that the file is there, and List passes each directory entry through
 * Resolve, so a listed name is one Resolve accepted. The folder's path is the sole state, fixed at
 * construction. Failures come back as false with the reason in error.
 */
#include "web/RemoteStore.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

#include "ircode/formats/Format.h"

namespace {

constexpr const char* kRemoteExtensions[] = {".json", ".ir", ".lircd.conf", ".conf"};

bool HasRemoteExtension(const std::string& name)
{
    return std::any_of(std::begin(kRemoteExtensions), std::end(kRemoteExtensions), [&](const char* extension) {
        const size_t length = std::strlen(extension);
        // The name must be longer than the extension, so ".json" alone has none. Case counts:
        // FileName turns "tv.JSON" into "tv.JSON.json".
        return name.size() > length && name.compare(name.size() - length, length, extension) == 0;
    });
}

// Whether a name the page sent can only name a file directly inside the
// folder: no separator, no parent step, no hidden or control characters.
bool SafeName(const std::string& name, std::string& error)
{
    if (name.empty()) return error = "a remote needs a name", false;
    if (name.size() > ircode::kMaxNameBytes)
        return error = "a remote's name is at most " + std::to_string(ircode::kMaxNameBytes) + " bytes", false;
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
        return error = "a remote's name holds no slash: '" + name + "'", false;
    if (name.find("..") != std::string::npos) return error = "a remote's name holds no '..': '" + name + "'", false;
    if (name[0] == '.' || name[0] == '-') return error = "a remote's name starts with a letter or digit", false;
    // Unsigned, since with a signed char the UTF-8 bytes from 0x80 up would be negative, fall
    // below 0x20 and get accented names refused.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f) return error = "a remote's name holds no control characters", false;
    return true;
}

} // namespace

CRemoteStore::CRemoteStore(std::string dir) : m_strDir(std::move(dir)) {}

bool CRemoteStore::Prepare(std::string& error)
{
    std::error_code ec;
    if (!std::filesystem::exists(m_strDir, ec)) {
        std::filesystem::create_directories(m_strDir, ec);
        if (ec) return error = "cannot create " + m_strDir + ": " + ec.message(), false;
        ::chmod(m_strDir.c_str(), 0700);
    }
    if (!std::filesystem::is_directory(m_strDir, ec)) return error = m_strDir + " is not a folder", false;
    return true;
}

std::string CRemoteStore::FileName(const std::string& name) { return HasRemoteExtension(name) ? name : name + ".json"; }

bool CRemoteStore::Resolve(const std::string& name, std::string& path, std::string& error) const
{
    if (!SafeName(name, error)) return false;
    path = m_strDir + "/" + FileName(name);
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        // A missing file is a success with path filled in, so a caller can create a new remote
        // there.
        if (errno == ENOENT) return true;
        return error = FileName(name) + ": " + std::strerror(errno), false;
    }
    // A link could lead anywhere, even where it pointed inside when it was
    // made: the page works on plain files of the folder only.
    if (S_ISLNK(info.st_mode)) return error = FileName(name) + " is a link; the page opens plain files only", false;
    if (!S_ISREG(info.st_mode)) return error = FileName(name) + " is not a regular file", false;
    return true;
}

bool CRemoteStore::ResolveExisting(const std::string& name, std::string& path, std::string& error) const
{
    if (!Resolve(name, path, error)) return false;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return error = "no remote named '" + name + "'", false;
    return true;
}

std::vector<CRemoteEntry> CRemoteStore::List() const
{
    std::vector<CRemoteEntry> entries;
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(m_strDir, ec)) {
        const std::string name = entry.path().filename().string();
        std::string path, error;
        // The extension is tested first because Resolve would otherwise look up "notes.txt" as
        // "notes.txt.json", another file than the entry at hand.
        if (!HasRemoteExtension(name) || !Resolve(name, path, error) || !entry.is_regular_file(ec)) continue;
        entries.push_back({name, static_cast<long long>(entry.file_size(ec))});
    }
    // Directory order is unspecified. Names compare by byte, so "TV.json" comes before "ac.json".
    std::sort(entries.begin(), entries.end(),
              [](const CRemoteEntry& a, const CRemoteEntry& b) { return a.strName < b.strName; });
    return entries;
}
