#include "cli/RemoteFile.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/FileCommit.h"
#include "cli/Interrupt.h"
#include "cli/OutputFile.h"
#include "ircode/SignalCode.h"
#include "ircode/formats/KeySignal.h"

using namespace ircode;

namespace {

// An exclusive lock on the file at path that still is the file at path: a
// writer before us may have renamed a new file over the one we opened. The
// file is opened without following a link and created only where nothing
// is, so a planted link is never created through.
class CFileLock {
public:
    ~CFileLock()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    bool Acquire(const std::string& path, std::string& error)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            m_fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (m_fd < 0 && errno == ENOENT) {
                m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
                if (m_fd < 0 && errno == EEXIST) continue;
                m_bCreated = m_fd >= 0;
            }
            if (m_fd < 0) {
                error = "cannot open " + path + ": " + std::strerror(errno);
                return false;
            }
            struct stat held {
            }, named{};
            if (::fstat(m_fd, &held) != 0 || !S_ISREG(held.st_mode)) {
                error = "cannot open " + path + ": not a regular file";
                return false;
            }
            int locked;
            do locked = ::flock(m_fd, LOCK_EX);
            while (locked != 0 && errno == EINTR && !CInterrupt::Requested());
            if (locked != 0) {
                error = "cannot lock " + path + ": " + std::strerror(errno);
                return false;
            }
            if (::lstat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino && held.st_dev == named.st_dev)
                return true;
            ::close(m_fd);
            m_fd = -1;
            m_bCreated = false;
        }
        error = "cannot lock " + path + ": it is replaced again and again";
        return false;
    }
    bool Created() const { return m_bCreated; }
    bool ReadAll(std::string& text, std::string& error) const
    {
        text.clear();
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = std::string("cannot read: ") + std::strerror(errno);
                return false;
            }
            if (n == 0) return true;
            text.append(buffer, static_cast<size_t>(n));
            if (text.size() > kMaxFormatBytes) {
                error = "larger than " + std::to_string(kMaxFormatBytes >> 20) + " MiB";
                return false;
            }
        }
    }

private:
    int m_fd = -1;
    bool m_bCreated = false;
};

// The regular file a remote at path is: path itself, or the regular file a
// link there leads to; refused for a link to nothing or to anything else.
bool RemoteTarget(const std::string& path, std::string& real, std::string& error)
{
    CWriteTarget target;
    if (!ResolveWriteTarget(path, target, error)) return false;
    if (target.eKind != CWriteTarget::EKind::Replace) {
        error = path + ": a remote is kept in a regular file";
        return false;
    }
    real = target.strPath;
    return true;
}

} // namespace

bool LoadRemote(const std::string& path, const CFormatRow* forced, CLoadedRemote& loaded, std::string& error)
{
    std::string text;
    if (!ReadInput(path, kMaxFormatBytes, text, error)) return false;
    const std::string name = path == "-" ? "standard input" : path;
    if (forced) {
        loaded.pFormat = forced;
        loaded.strWhy = "as asked";
        if (!ReadFormat(*forced, text, loaded.remote, error)) {
            error = name + ": " + forced->pszName + ": " + error;
            return false;
        }
    } else {
        CReadChoice choice;
        if (!ReadAnyFormat(text, path, loaded.remote, choice, error)) {
            error = name + ": " + error;
            return false;
        }
        loaded.pFormat = choice.pFormat;
        loaded.strWhy = choice.strWhy;
    }
    // A .ir file names its remote by its file name.
    if (std::string_view(loaded.pFormat->pszName) == "flipper" && path != "-" &&
        loaded.remote.strName == kDefaultRemoteName)
        loaded.remote.strName = std::filesystem::path(path).stem().string();
    return true;
}

bool LoadRemoteNoted(const CGlobalOptions& global, const std::string& path, CLoadedRemote& loaded)
{
    std::string error;
    if (!LoadRemote(path, nullptr, loaded, error)) {
        PrintError(error);
        return false;
    }
    PrintNote(global, "read as " + std::string(loaded.pFormat->pszName) + " (" + loaded.strWhy + ")");
    return true;
}

const CFormatRow* RemoteSaveFormat(const std::string& path, std::string& error)
{
    const CFormatRow* format = FormatOfPath(path);
    const std::string_view name = format ? format->pszName : "";
    if (name == "json" || name == "flipper" || name == "lirc") return format;
    error = path + ": a remote is saved as .json (irlearner's own), .ir or .lircd.conf";
    return nullptr;
}

std::string KeyList(const CRemote& remote)
{
    std::string list;
    for (const std::string& name : remote.KeyNames()) list += (list.empty() ? "" : ", ") + name;
    return list.empty() ? "(none)" : list;
}

std::string NowIso8601()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

bool UpdateRemoteFile(const std::string& path, const std::function<bool(CRemote&, std::string&)>& change,
                      CFormatNotes& notes, std::string& error)
{
    const CFormatRow* format = RemoteSaveFormat(path, error);
    if (!format) return false;
    std::string real;
    if (!RemoteTarget(path, real, error)) return false;
    CFileLock lock;
    if (!lock.Acquire(real, error)) return false;
    std::string text;
    if (!lock.ReadAll(text, error)) {
        error = path + ": " + error;
        return false;
    }
    CRemote remote;
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        remote.strName = std::filesystem::path(path).filename().string();
        remote.strName = remote.strName.substr(0, remote.strName.find('.'));
        if (remote.strName.empty()) remote.strName = kDefaultRemoteName;
    } else {
        CReadChoice choice;
        if (!ReadAnyFormat(text, path, remote, choice, error)) {
            error = path + ": " + error;
            return false;
        }
    }
    if (!change(remote, error)) {
        if (lock.Created()) ::unlink(real.c_str()); // leave no empty file behind
        return false;
    }
    std::string written;
    CWriteOptions options;
    options.pProtocols = &CommandProtocols();
    if (!format->pfnWrite(remote, options, written, notes, error)) {
        error = path + ": " + error;
        return false;
    }
    if (written.size() > kMaxFormatBytes) {
        error = path + ": " + TooLargeToRead(written.size());
        return false;
    }
    if (const int failure = CommitFile(real, written); failure != 0) {
        error = failure == ECANCELED ? path + " not changed: interrupted"
                                     : "cannot write " + path + ": " + std::strerror(failure);
        if (lock.Created()) ::unlink(real.c_str());
        return false;
    }
    return true;
}

CRemoteKey KeyFromLearned(const std::string& name, int status, const std::string& message, const CLearnedCode& code)
{
    CRemoteKey key;
    key.named.strName = name;
    key.learned = code;
    key.named.signal = SignalFromLearned(code);
    key.nLearnStatus = status;
    key.strLearnMessage = message;
    key.strLearnedAt = NowIso8601();
    if (const std::optional<CProtocolMatch> match = DecodeKey(key, CommandProtocols()))
        key.strDecode = DescribeMatch(*match);
    return key;
}

bool SaveKey(const std::string& path, const CRemoteKey& key, bool replace, CFormatNotes& notes, std::string& error)
{
    return UpdateRemoteFile(
        path,
        [&](CRemote& remote, std::string& why) {
            const int index = remote.IndexOf(key.Name());
            if (index < 0) {
                remote.keys.push_back(key);
                return true;
            }
            if (!replace) {
                why = path + " already has a key '" + key.Name() + "' (--replace replaces it)";
                return false;
            }
            remote.keys[static_cast<size_t>(index)] = key;
            return true;
        },
        notes, error);
}

bool CanSaveKey(const std::string& path, const std::string& name, bool replace, std::string& error, bool* unreadable)
{
    const CFormatRow* format = RemoteSaveFormat(path, error);
    if (!format) return false;
    // The name as the format would write it, with a code any format holds:
    // a name it cannot hold must not cost the user a learned key.
    if (!name.empty()) {
        CRemote probe;
        probe.strName = kDefaultRemoteName;
        CRemoteKey key;
        key.named.strName = name;
        key.named.signal.nCarrierHz = 38000;
        key.named.signal.introUs = {9000, 4500, 560, 40000};
        probe.keys.push_back(key);
        std::string text;
        CFormatNotes notes;
        if (!format->pfnWrite(probe, {}, text, notes, error)) {
            error = path + ": " + error;
            return false;
        }
    }
    std::string real;
    if (!RemoteTarget(path, real, error)) return false;
    std::error_code ec;
    if (!std::filesystem::exists(real, ec) || std::filesystem::file_size(real, ec) == 0)
        return CanWriteFile(path, error);
    CLoadedRemote loaded;
    if (!LoadRemote(path, nullptr, loaded, error)) {
        if (unreadable) *unreadable = true;
        return false;
    }
    if (!replace && loaded.remote.IndexOf(name) >= 0) {
        error = path + " already has a key '" + name + "' (--replace replaces it); its keys: " + KeyList(loaded.remote);
        return false;
    }
    return CanWriteFile(path, error);
}
