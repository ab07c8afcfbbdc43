/*
 * Replaces a file in steps whose order matters: create the folders, write and flush a temporary
 * file, rename it, then flush the folder. A failure up to the rename removes the temporary file
 * and returns its errno.
 */
#include "platform/FileReplace.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int MakeDirectories(const std::string& dir)
{
    if (dir.empty()) return 0;
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    const size_t slash = dir.find_last_of('/');
    // Parents come first: for /a/b, /a is made before b; the root ends the recursion.
    if (slash != std::string::npos && slash > 0)
        if (int error = MakeDirectories(dir.substr(0, slash)); error) return error;
    // EEXIST is accepted because another process may have made the folder since the stat.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    return 0;
}

} // namespace

namespace FileReplace {

bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

int Replace(const std::string& path, const std::string& text, mode_t mode)
{
    const size_t slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    if (int error = MakeDirectories(dir); error) return error;
    // Beside the target, since rename cannot cross file systems.
    std::string tmp = path + ".XXXXXX";
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    int error = 0;
    if (::fchmod(fd, mode) != 0 || !WriteAll(fd, text) || ::fsync(fd) != 0) error = errno ? errno : EIO;
    if (::close(fd) != 0 && !error) error = errno;
    if (!error && ::rename(tmp.c_str(), path.c_str()) != 0) error = errno;
    if (error) {
        ::unlink(tmp.c_str());
        return error;
    }
    // Flushes the rename itself; failure here is ignored, as the new file is already in place.
    if (const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return 0;
}

} // namespace FileReplace
