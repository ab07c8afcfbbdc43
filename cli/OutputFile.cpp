#include "cli/OutputFile.h"

#include "cli/Interrupt.h"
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
    std::error_code ec;
    if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec)) {
        // A device or a pipe is written in place.
        const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        const bool written = fd >= 0 && FileReplace::WriteAll(fd, text);
        if (!written) error = "cannot write " + path + ": " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return written;
    }
    if (const int failure = FileReplace::Replace(path, text, 0644); failure != 0) {
        error = "cannot write " + path + ": " + std::strerror(failure);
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
    struct stat target {};
    if (::stat(path.c_str(), &target) == 0) {
        if (S_ISDIR(target.st_mode)) return refuse("it is a directory");
        if (S_ISFIFO(target.st_mode)) return true; // written in place once its reader is there
        if (!S_ISREG(target.st_mode)) {
            const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (fd < 0) return refuse(std::strerror(errno));
            ::close(fd);
            return true;
        }
    }
    const std::string folder = FolderOf(path);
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
    for (size_t i = 0; i < extension.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(path[path.size() - extension.size() + i])) !=
            std::tolower(static_cast<unsigned char>(extension[i])))
            return false;
    return true;
}
