#include "cli/OutputFile.h"

#include "cli/FileCommit.h"
#include "cli/Interrupt.h"
#include "ircode/TextScan.h"
#include "ircode/formats/Format.h"
#include "platform/FileReplace.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string FolderOf(const std::string& path)
{
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? "." : parent.string();
}

} // namespace

bool WriteResult(const std::string& path, const std::string& text, std::string& error)
{
    if (path.empty() || path == "-") {
        std::fflush(stdout);
        if (!FileReplace::WriteAll(STDOUT_FILENO, text)) {
            error = std::string("cannot write to standard output: ") + std::strerror(errno);
            return false;
        }
        return true;
    }
    CWriteTarget target;
    if (!ResolveWriteTarget(path, target, error)) return false;
    switch (target.eKind) {
    case CWriteTarget::EKind::Descriptor:
        std::fflush(target.nFd == STDOUT_FILENO ? stdout : stderr);
        if (FileReplace::WriteAll(target.nFd, text)) return true;
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    case CWriteTarget::EKind::InPlace: {
        // A device or pipe the user named itself; opened only if it still is one.
        const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        struct stat st {};
        const bool same = fd >= 0 && ::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
        const bool written = same && FileReplace::WriteAll(fd, text);
        if (!written) error = "cannot write " + path + ": " + (same || fd < 0 ? std::strerror(errno) : "it changed");
        if (fd >= 0) ::close(fd);
        return written;
    }
    case CWriteTarget::EKind::Replace: break;
    }
    if (const int failure = CommitFile(target.strPath, text); failure != 0) {
        error = failure == ECANCELED ? path + " not written: interrupted"
                                     : "cannot write " + path + ": " + std::strerror(failure);
        return false;
    }
    return true;
}

bool CanWriteFile(const std::string& path, std::string& error)
{
    if (path.empty() || path == "-") return true;
    auto refuse = [&](const std::string& why) {
        error = "cannot write " + path + ": " + why;
        return false;
    };
    CWriteTarget target;
    if (!ResolveWriteTarget(path, target, error)) return false;
    if (target.eKind == CWriteTarget::EKind::Descriptor) return true;
    if (target.eKind == CWriteTarget::EKind::InPlace) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) return true; // written once its reader is there
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return refuse(std::strerror(errno));
        ::close(fd);
        return true;
    }
    const std::string folder = FolderOf(target.strPath);
    struct stat parent {};
    if (::stat(folder.c_str(), &parent) != 0) return refuse(std::string(std::strerror(errno)) + " (" + folder + ")");
    if (!S_ISDIR(parent.st_mode)) return refuse(folder + " is not a directory");
    // The result goes in through a new file beside it: only making one shows
    // that the folder takes it (a read-only mount, /proc, or root, to whom
    // access(2) grants all).
    std::string trial = folder + "/.irlearner-check-XXXXXX";
    const int fd = ::mkstemp(trial.data());
    if (fd < 0) return refuse(std::string(std::strerror(errno)) + " (" + folder + ")");
    ::close(fd);
    ::unlink(trial.c_str());
    return true;
}

std::string TooLargeToRead(std::size_t bytes)
{
    return "the result would be " + std::to_string((bytes + (1 << 20) - 1) >> 20) + " MiB, more than the " +
           std::to_string(ircode::kMaxFormatBytes >> 20) + " MiB irlearner reads back; not written (split the remote)";
}

bool ReadInput(const std::string& path, std::size_t maxBytes, std::string& text, std::string& error)
{
    const bool useStdin = path == "-";
    const int fd = useStdin ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const std::string name = useStdin ? "standard input" : path;
    if (fd < 0) {
        error = "cannot read " + name + ": " + std::strerror(errno);
        return false;
    }
    text.clear();
    char buffer[4096];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR && !CInterrupt::Requested()) continue;
        if (n < 0) {
            error = "cannot read " + name + ": " + std::strerror(errno);
            ok = false;
            break;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
        if (text.size() > maxBytes) {
            error = name + " is too large for a code (more than " + std::to_string(maxBytes) + " bytes)";
            ok = false;
            break;
        }
    }
    if (!useStdin) ::close(fd);
    return ok;
}

bool SameFile(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty() || a == "-" || b == "-") return false;
    std::error_code ec, ecA, ecB;
    if (std::filesystem::equivalent(a, b, ec)) return true;
    const std::filesystem::path canonicalA = std::filesystem::weakly_canonical(std::filesystem::absolute(a, ecA), ecA);
    const std::filesystem::path canonicalB = std::filesystem::weakly_canonical(std::filesystem::absolute(b, ecB), ecB);
    return !ecA && !ecB && canonicalA == canonicalB;
}

bool HasExtension(const std::string& path, const std::string& extension)
{
    if (path.size() <= extension.size()) return false;
    return ircode::SameText(std::string_view(path).substr(path.size() - extension.size()), extension);
}
