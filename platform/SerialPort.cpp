// The vpt calls: one front over the installed backend, with the line trace.
#include "platform/SerialPort.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

ISerialBackend& TermiosBackend(); // SerialTermios.cpp

namespace {

std::atomic<ISerialBackend*> g_backend{nullptr};

ISerialBackend& Backend()
{
    ISerialBackend* backend = g_backend.load();
    return backend ? *backend : TermiosBackend();
}

// The trace: "tx" and "rx" lines of hex bytes with their printable form.
// A host that runs as root (lircd) may be handed a path a neighbour
// prepared, so the file is appended to only when it is a regular file named
// as itself: never through a link, never a device or a pipe, and opening
// never waits for a pipe's reader. What fails is kept for the host to report.
class CTrace {
public:
    CTrace()
    {
        if (const char* env = std::getenv("IRLEARNER_TRACE"); env && *env) Open(env);
    }
    ~CTrace() { Close(); }
    void Open(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        CloseLocked();
        if (path.empty()) return;
        if (path == "-") {
            m_pFile = stderr;
            return;
        }
        const int fd =
            ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd < 0) {
            m_strError = errno == ELOOP ? "a link (a trace goes only to a regular file)" : std::strerror(errno);
            return;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            m_strError = "not a regular file (use - for standard error)";
            ::close(fd);
            return;
        }
        m_pFile = ::fdopen(fd, "a");
        if (!m_pFile) {
            m_strError = std::strerror(errno);
            ::close(fd);
            return;
        }
        m_bOwned = true;
    }
    void Close()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        CloseLocked();
    }
    bool IsOn() const { return m_pFile != nullptr; }
    std::string Error()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_strError;
    }
    void Note(const char* direction, const char* data, size_t length)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_pFile) return;
        if (std::strcmp(direction, m_lastDirection) != 0) {
            std::fprintf(m_pFile, "%s%s", m_nColumn ? "\n" : "", direction);
            m_lastDirection = direction;
            m_nColumn = 0;
        }
        for (size_t i = 0; i < length; ++i) {
            const unsigned char byte = static_cast<unsigned char>(data[i]);
            if (m_nColumn == 16) {
                std::fprintf(m_pFile, "\n%s", direction);
                m_nColumn = 0;
            }
            if (byte >= 0x20 && byte < 0x7F)
                std::fprintf(m_pFile, " %02X'%c'", byte, byte);
            else
                std::fprintf(m_pFile, " %02X", byte);
            ++m_nColumn;
        }
        FlushLocked();
    }
    void Event(const char* text)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_pFile) return;
        std::fprintf(m_pFile, "%s-- %s\n", m_nColumn ? "\n" : "", text);
        m_lastDirection = "";
        m_nColumn = 0;
        FlushLocked();
    }

private:
    // The first failure is the one worth reporting (a full disk, a broken pipe).
    void FlushLocked()
    {
        if ((std::fflush(m_pFile) != 0 || std::ferror(m_pFile)) && m_strError.empty())
            m_strError = std::strerror(errno ? errno : EIO);
    }
    void CloseLocked()
    {
        if (m_pFile && m_bOwned) std::fclose(m_pFile);
        m_pFile = nullptr;
        m_bOwned = false;
        m_strError.clear();
    }
    std::mutex m_mutex;
    FILE* m_pFile = nullptr;
    bool m_bOwned = false;
    std::string m_strError;
    const char* m_lastDirection = "";
    int m_nColumn = 0;
};

CTrace& Trace()
{
    static CTrace trace;
    return trace;
}

} // namespace

ISerialBackend::~ISerialBackend() = default;

ISerialBackend* SetSerialBackend(ISerialBackend* backend)
{
    ISerialBackend* previous = g_backend.exchange(backend);
    return previous ? previous : &TermiosBackend();
}

void SetSerialTrace(const std::string& path) { Trace().Open(path); }

std::string SerialTraceError() { return Trace().Error(); }

int vptOpenPort(int port, int baud, char parity, int dataBits, int, int, int)
{
    const int result = Backend().Open(port, baud, parity, dataBits);
    if (Trace().IsOn()) {
        char text[96];
        std::snprintf(text, sizeof text, "open port %d at %d baud: %s", port, baud,
                      result == 0 ? "open" : SerialOpenErrorText(result));
        Trace().Event(text);
    }
    return result;
}

void vptClosePort()
{
    Backend().Close();
    Trace().Event("close");
}

void vptSendChar(char ch)
{
    Trace().Note("tx", &ch, 1);
    Backend().Write(&ch, 1);
}

void vptSendString(const char* text)
{
    if (!text) return;
    const size_t length = std::strlen(text);
    Trace().Note("tx", text, length);
    Backend().Write(text, length);
}

int vptReadChar()
{
    const int result = Backend().Read();
    if (result >= 0) {
        const char ch = static_cast<char>(result);
        Trace().Note("rx", &ch, 1);
    } else if (result == VPT_FAULT && Trace().IsOn()) {
        Trace().Event("line fault");
    }
    return result;
}

int vptCheckRtsCts(int) { return Backend().CheckCts() == 1 ? 1 : 0; }

int SerialPortDescriptor() { return Backend().Descriptor(); }

int SerialBufferedBytes() { return Backend().Buffered(); }

const char* SerialOpenErrorText(int result)
{
    switch (result) {
    case 0: return "open";
    case VPT_ERR_NO_PORT: return "no such port";
    case VPT_ERR_OPEN: return "the port would not open";
    case VPT_ERR_BUSY: return "port busy: another program has it open";
    case VPT_ERR_SETTINGS: return "the port refused the line settings";
    default: return "the port would not open";
    }
}

std::string SerialPortPath(int port)
{
    if (port < 1) return std::string();
    const std::string name = "IRLEARNER_COM" + std::to_string(port);
    if (const char* env = std::getenv(name.c_str()); env && *env) return env;
    return "/dev/ttyS" + std::to_string(port - 1);
}
