// Arbitrary bytes as a firmware file: the structure check against a plain
// reading of the record rules, the file left at its start, and the upload
// to a scripted type-2 device, which must receive the file line by line.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "fuzz/harness/Checks.h"
#include "learner/IrLearner.h"
#include "platform/File.h"
#include "platform/Window.h"
#include "sim/ScriptedDevice.h"

namespace FirmwareFile {

// The record rules read straight off a byte array.
inline bool ReferenceValid(const std::uint8_t* d, std::size_t n)
{
    auto hex = [&](std::size_t at) -> int {
        if (at >= n) return -1;
        if (d[at] >= '0' && d[at] <= '9') return d[at] - '0';
        if (d[at] >= 'A' && d[at] <= 'F') return d[at] - 'A' + 10;
        return -1;
    };
    std::size_t pos = 0;
    for (;;) {
        if (pos + 2 > n || d[pos] != 'S') return false;
        const bool last = d[pos + 1] == '9';
        std::size_t count = 2; // a count that is no digit keeps the head's length
        if (hex(pos + 2) >= 0) count = static_cast<std::size_t>(hex(pos + 2)) * 16;
        if (hex(pos + 3) >= 0) count += static_cast<std::size_t>(hex(pos + 3));
        if (last) return true;
        pos += 4 + 2 * count + 2;
    }
}

// What the device should receive: each line up to its line feed, cut at its
// first zero byte (a line goes out as a zero-terminated string).
inline std::string ExpectedUpload(const std::string& file)
{
    std::string expected;
    std::size_t pos = 0;
    while (pos < file.size()) {
        std::size_t end = file.find('\n', pos);
        end = end == std::string::npos ? file.size() : end + 1;
        const std::string line = file.substr(pos, end - pos);
        expected += line.substr(0, line.find('\0'));
        pos = end;
    }
    return expected;
}

inline const std::string& ScratchPath()
{
    static const std::string path = [] {
        char name[] = "/tmp/irlearner-fuzz-file-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd < 0) std::abort();
        ::close(fd);
        static std::string keep = name;
        std::atexit([] { ::unlink(keep.c_str()); });
        return std::string(name);
    }();
    return path;
}

inline void WriteScratch(const std::uint8_t* data, std::size_t size)
{
    const int fd = ::open(ScratchPath().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) std::abort();
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) std::abort();
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

inline std::string Run(const std::uint8_t* data, std::size_t size)
{
    using namespace FuzzChecks;
    ResetFlags();
    WriteScratch(data, size);
    const std::string file(reinterpret_cast<const char*>(data), size);
    const bool valid = ReferenceValid(data, size);
    std::string problem;

    CVirtualClock clock;
    CScopedClock scopedClock(&clock);
    CScriptedDevice device(clock);
    CIrLearner learner;
    {
        CFile f;
        if (!f.Open(ScratchPath().c_str(), CFile::modeRead)) return "scratch file did not open";
        char skip[7];
        f.Read(skip, sizeof skip); // the check must not depend on where the file stands
        if (learner.CheckFirmwareFile(f) != (valid ? 1 : 0))
            problem = std::string("CheckFirmwareFile: ") + (valid ? "refused" : "accepted") + " a file the rules " +
                      (valid ? "accept" : "refuse");
        std::uint8_t first = 0;
        if (size > 0 && (f.Read(&first, 1) != 1 || first != data[0]))
            problem = Join(problem, "CheckFirmwareFile: file not left at its start");
    }

    // A type-2 device: prompts for detection, '.' for the loader, 'G' once
    // the file's last line has arrived.
    const std::string upload = ExpectedUpload(file);
    const std::size_t lastStart = upload.empty() ? 0 : upload.find_last_of('\n', upload.size() - 2) + 1;
    device.When("\x1b", ">").When("\x1b", ">").When("L", ".");
    if (!upload.empty()) device.When(upload.substr(lastStart), "G");
    CString path(ScratchPath().c_str());
    CProgressCtrl progress;
    const int result = learner.UpgradeFirmware(&path, &progress, 1);
    const int status = learner.m_nLastError;
    problem = Join(problem, StatusIn("UpgradeFirmware", status,
                                     valid ? std::initializer_list<int>{100, 114} : std::initializer_list<int>{114}));
    if (result != (status == 100)) problem = Join(problem, "UpgradeFirmware: result and status differ");
    if (valid) {
        const std::size_t at = device.Sent().find('L');
        if (at == std::string::npos || device.Sent().compare(at + 1, std::string::npos, upload) != 0)
            problem = Join(problem, "UpgradeFirmware: the device did not receive the file as it is");
        std::size_t lines = 0;
        for (std::size_t pos = 0; pos < size; ++lines) {
            const std::size_t nl = file.find('\n', pos);
            pos = nl == std::string::npos ? size : nl + 1;
        }
        if (static_cast<std::size_t>(progress.GetStepCount()) > lines)
            problem = Join(problem, "UpgradeFirmware: more progress steps than lines");
        if (status != 100) problem = Join(problem, "UpgradeFirmware: no success although the device confirmed");
    }
    if (learner.m_prefs.nHardwareType != (valid ? 0 : 2))
        problem = Join(problem, "UpgradeFirmware: hardware type " + std::to_string(learner.m_prefs.nHardwareType));
    problem = Join(problem, FlagsFree("UpgradeFirmware"));
    return problem;
}

} // namespace FirmwareFile
