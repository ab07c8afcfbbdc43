// The serial port library: one open port at a time, no handle, every call on
// the port opened last. The calls go to one replaceable backend; the default
// is a real tty through termios (SerialTermios.cpp).
#pragma once

#include <cstddef>
#include <string>

#include "platform/Export.h"

// Poll results of vptReadChar besides a byte 0..255.
constexpr int VPT_NOTHING = -2;
constexpr int VPT_FAULT = -3;

// Open results besides 0 (open).
constexpr int VPT_ERR_NO_PORT = 1;  // a number below 1, or a path that does not exist
constexpr int VPT_ERR_OPEN = 2;     // the device would not open (permissions, not a tty, ...)
constexpr int VPT_ERR_BUSY = 3;     // another process holds the port
constexpr int VPT_ERR_SETTINGS = 4; // the line settings were refused

extern "C" {
IRPLATFORM_API int vptOpenPort(int port, int baud, char parity, int dataBits, int a, int b, int c);
IRPLATFORM_API void vptClosePort();
IRPLATFORM_API void vptSendChar(char ch);
IRPLATFORM_API void vptSendString(const char* text);
// Never blocks for long: a byte, or VPT_NOTHING after resting up to 1 ms,
// or VPT_FAULT when the line failed (read error, hang-up).
IRPLATFORM_API int vptReadChar();
// 1 when the device is ready to receive (CTS); 0 otherwise.
IRPLATFORM_API int vptCheckRtsCts(int which);
}

// The library's 192-byte parameter record. Its assignment is exported by the
// learner module, which copies all 192 bytes (hence the visible type: the
// module that defines the member exports it).
struct __attribute__((visibility("default"))) vpt_comm_parameters {
    unsigned char bytes[192];
    vpt_comm_parameters& operator=(const vpt_comm_parameters& other);
};
static_assert(sizeof(vpt_comm_parameters) == 192);

class IRPLATFORM_API ISerialBackend {
public:
    virtual ~ISerialBackend();
    virtual int Open(int port, int baud, char parity, int dataBits) = 0;
    virtual void Close() = 0;
    virtual void Write(const char* data, std::size_t length) = 0;
    virtual int Read() = 0;
    virtual int CheckCts() = 0;
    // The open line's descriptor for a host that waits on it with poll(2),
    // and how many bytes were read from it but not yet handed out (they no
    // longer wake such a poll); -1 and 0 for a backend without a descriptor.
    virtual int Descriptor() const { return -1; }
    virtual int Buffered() const { return 0; }
};

// Installs a backend; null restores the termios one. Returns the previous.
IRPLATFORM_API ISerialBackend* SetSerialBackend(ISerialBackend* backend);

// The path that port number n opens: $IRLEARNER_COM<n>, else /dev/ttyS<n-1>;
// empty for n < 1.
IRPLATFORM_API std::string SerialPortPath(int port);

// The open port's descriptor (-1: none) and the bytes read from it that
// vptReadChar has not handed out yet, for a host whose event loop polls the
// line itself (the LIRC plugin).
IRPLATFORM_API int SerialPortDescriptor();
IRPLATFORM_API int SerialBufferedBytes();

// A short text for an open result (for hosts that explain a failure).
IRPLATFORM_API const char* SerialOpenErrorText(int result);

// The line trace: every byte sent and received, one line per direction
// change, appended to the file named by $IRLEARNER_TRACE ("-" for standard
// error), or to the path given here (empty turns it off). Only a regular file
// named as itself is written: a link, a device or a pipe is refused.
IRPLATFORM_API void SetSerialTrace(const std::string& path);
// Why the trace asked for is not being written, or stopped being written
// (refused at open, a failed write); empty while all is well.
IRPLATFORM_API std::string SerialTraceError();
