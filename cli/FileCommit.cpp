#include "cli/FileCommit.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/Interrupt.h"
#include "platform/FileReplace.h"

namespace {

constexpr size_t kSuffixLength = 6;
constexpr char kSuffixChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

std::string BaseOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsTemporaryOf(const std::string& name, const std::string& base)
{
    if (name.size() != base.size() + 1 + kSuffixLength || name.compare(0, base.size(), base) != 0 ||
        name[base.size()] != '.')
        return false;
    for (size_t i = base.size() + 1; i < name.size(); ++i)
        if (name[i] == '\0' || !std::strchr(kSuffixChars, name[i])) return false;
    return true;
}

bool SameInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A temporary file of our pattern, created exclusively (never through a
// link), with the kernel's umask applied, and locked for as long as it lives
// so that the next writer can tell it from one a killed run left.
class CTemporary {
public:
    ~CTemporary()
    {
        if (m_fd >= 0) ::close(m_fd);
        if (!m_strPath.empty()) ::unlink(m_strPath.c_str());
    }
    int Create(const std::string& path)
    {
        std::random_device random;
        std::uniform_int_distribution<size_t> pick(0, sizeof kSuffixChars - 2);
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = path + ".";
            for (size_t i = 0; i < kSuffixLength; ++i) name += kSuffixChars[pick(random)];
            const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd < 0 && errno == EEXIST) continue;
            if (fd < 0) return errno;
            m_fd = fd;
            m_strPath = name;
            int locked;
            do locked = ::flock(m_fd, LOCK_EX);
            while (locked != 0 && errno == EINTR);
            // A cleaner that took the lock first has removed the name: another one.
            struct stat held {
            }, named{};
            if (locked == 0 && ::fstat(m_fd, &held) == 0 && ::lstat(m_strPath.c_str(), &named) == 0 &&
                SameInode(held, named))
                return 0;
            ::close(m_fd);
            m_fd = -1;
            m_strPath.clear();
        }
        return EEXIST;
    }
    int Fd() const { return m_fd; }
    const std::string& Path() const { return m_strPath; }
    void Committed() { m_strPath.clear(); }

private:
    int m_fd = -1;
    std::string m_strPath;
};

} // namespace

bool ResolveWriteTarget(const std::string& path, CWriteTarget& target, std::string& error)
{
    target = {};
    // Named by the user as the descriptors they are, whatever those lead to.
    if (path == "/dev/stdout" || path == "/dev/stderr") {
        target.eKind = CWriteTarget::EKind::Descriptor;
        target.nFd = path == "/dev/stdout" ? STDOUT_FILENO : STDERR_FILENO;
        return true;
    }
    target.strPath = path;
    struct stat st {};
    // Nothing there to follow: the folder decides whether the file can be made.
    if (::lstat(path.c_str(), &st) != 0) return true;
    if (S_ISDIR(st.st_mode)) {
        error = "cannot write " + path + ": it is a directory";
        return false;
    }
    if (!S_ISLNK(st.st_mode)) {
        if (!S_ISREG(st.st_mode)) target.eKind = CWriteTarget::EKind::InPlace;
        return true;
    }
    struct stat pointed {};
    const bool dangling = ::stat(path.c_str(), &pointed) != 0;
    char resolved[PATH_MAX];
    if (dangling || !S_ISREG(pointed.st_mode) || !::realpath(path.c_str(), resolved)) {
        error = "cannot write " + path + ": it is a link to " +
                std::string(dangling ? "nothing" : "something other than a regular file") +
                "; a link is written through only to a regular file (name a device or pipe itself)";
        return false;
    }
    target.strPath = resolved;
    return true;
}

void RemoveStaleTemporaries(const std::string& path)
{
    const std::string folder = FolderOf(path), base = BaseOf(path);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!IsTemporaryOf(name, base)) continue;
        const std::string candidate = folder + "/" + name;
        const int fd = ::open(candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held {
        }, named{};
        // Only our own regular files, and only once no live writer holds them.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(candidate.c_str(), &named) == 0 && SameInode(held, named))
            ::unlink(candidate.c_str());
        ::close(fd);
    }
    ::closedir(dir);
}

int CommitFile(const std::string& path, const std::string& text)
{
    RemoveStaleTemporaries(path);
    CTemporary temporary;
    if (const int error = temporary.Create(path); error != 0) return error;
    struct stat old {};
    if (::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        // A replaced file keeps its mode, and its owner where we may give it.
        if (::fchmod(temporary.Fd(), old.st_mode & 07777) != 0) return errno;
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid())
            if (::fchown(temporary.Fd(), old.st_uid, old.st_gid) == 0) ::fchmod(temporary.Fd(), old.st_mode & 07777);
    }
    if (!FileReplace::WriteAll(temporary.Fd(), text) || ::fsync(temporary.Fd()) != 0) return errno ? errno : EIO;
    if (!CInterrupt::BeginCommit()) return ECANCELED;
    const bool renamed = ::rename(temporary.Path().c_str(), path.c_str()) == 0;
    const int error = renamed ? 0 : errno;
    if (renamed) temporary.Committed();
    CInterrupt::EndCommit(renamed);
    if (!renamed) return error;
    if (const int dirFd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return 0;
}
