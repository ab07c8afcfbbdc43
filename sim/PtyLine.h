// The pseudo-terminal transport: the device model on the master side of a
// new pty, in real time, on a thread of its own; the host opens the slave
// path like any serial port. Bytes leave paced at the device's line rate and
// are garbled when the host set another rate on the slave.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "sim/DeviceModel.h"

class CPtyLine {
public:
    explicit CPtyLine(CDeviceModel& device);
    ~CPtyLine(); // stops the thread and closes the master
    CPtyLine(const CPtyLine&) = delete;
    CPtyLine& operator=(const CPtyLine&) = delete;

    // Opens the pty and starts the thread; false (with errno) on failure.
    bool Start();
    void Stop();
    const std::string& SlavePath() const { return m_strSlavePath; }
    // Runs f on the model while the thread is held off it; the thread then
    // looks again at what is due.
    template <typename F>
    auto WithDevice(F f)
    {
        struct CWaker {
            CPtyLine* pLine;
            ~CWaker() { pLine->Wake(); }
        } waker{this};
        std::lock_guard<std::mutex> lock(m_mutex);
        return f(m_device);
    }
    // Closes the master end: the host's next read fails (unplugged adapter).
    void Unplug();
    // The model's time line (the monotonic clock), for PressKey and faults.
    static std::int64_t NowUs();

private:
    void Run();
    void Wake();
    int HostBaud() const;
    void CloseFds();
    CDeviceModel& m_device;
    std::mutex m_mutex;
    std::thread m_thread;
    std::atomic<bool> m_bStop{false};
    int m_nMaster = -1;
    int m_nSlaveKeep = -1;
    int m_nWakeRead = -1; // a pipe that wakes the thread for Stop
    int m_nWakeWrite = -1;
    std::string m_strSlavePath;
};
