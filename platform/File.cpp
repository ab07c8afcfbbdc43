/*
 * Reads regular files through a descriptor, with -1 for closed; in that state Read and GetLength
 * give 0.
 */
#include "platform/File.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CFile::~CFile() { Close(); }

BOOL CFile::Open(const char* path, UINT)
{
    Close();
    if (!path) return FALSE;
    do {
        m_fd = ::open(path, O_RDONLY | O_CLOEXEC);
    } while (m_fd < 0 && errno == EINTR);
    if (m_fd < 0) return FALSE;
    struct stat st {};
    // A directory can be opened read-only too, so the type is checked, on the descriptor to test
    // the very file opened.
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        Close();
        return FALSE;
    }
    return TRUE;
}

UINT CFile::Read(void* buffer, UINT count)
{
    if (m_fd < 0) return 0;
    auto* out = static_cast<char*>(buffer);
    UINT total = 0;
    while (total < count) {
        const ssize_t n = ::read(m_fd, out + total, count - total);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        total += static_cast<UINT>(n);
    }
    return total;
}

unsigned long long CFile::GetLength() const
{
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0) return 0;
    return static_cast<unsigned long long>(st.st_size);
}

void CFile::SeekToBegin()
{
    if (m_fd >= 0) ::lseek(m_fd, 0, SEEK_SET);
}

void CFile::Close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        // Makes a second Close harmless, such as the destructor's after an explicit one.
        m_fd = -1;
    }
}
