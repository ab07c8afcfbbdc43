#include "platform/SerialDevices.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <glob.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

const char* const kSerialDevicePatterns[] = {"/dev/serial/by-id/*", "/dev/ttyUSB*", "/dev/ttyACM*", "/dev/ttyS*",
                                             nullptr};

namespace {

bool HasNoUart(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return true;
    serial_struct info{};
    const bool unknown = ::ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type == PORT_UNKNOWN;
    ::close(fd);
    return unknown;
}

} // namespace

std::vector<std::string> ListSerialDevices()
{
    std::vector<std::string> devices;
    for (const char* const* pattern = kSerialDevicePatterns; *pattern; ++pattern) {
        glob_t found{};
        if (::glob(*pattern, 0, nullptr, &found) == 0)
            for (size_t i = 0; i < found.gl_pathc; ++i) {
                const std::string path = found.gl_pathv[i];
                // The family's prefix alone ("/dev/ttyS") is no device of it.
                if (path.size() > std::string_view(*pattern).size() - 1) devices.push_back(path);
            }
        ::globfree(&found);
    }
    std::sort(devices.begin(), devices.end());
    std::vector<std::string> listed, seen;
    for (const std::string& device : devices) {
        std::error_code ec;
        const std::string real = std::filesystem::weakly_canonical(device, ec).string();
        if (std::find(seen.begin(), seen.end(), real) != seen.end()) continue;
        if (device.rfind("/dev/ttyS", 0) == 0 && HasNoUart(device)) continue;
        seen.push_back(real);
        listed.push_back(device);
    }
    return listed;
}
