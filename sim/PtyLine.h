// The pseudo-terminal transport: the device model on the master side of a
// new pty, in real time, on a thread of its own; the host opens the slave
// path like any serial port. Bytes leave paced at the line rate the host set
// on the slave.
#pragma once

#include <atomic>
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
    // Runs f on the model while the thread is held off it.
    template <typename F>
    auto WithDevice(F f)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return f(m_device);
    }
    // Closes the master end: the host's next read fails (unplugged adapter).
    void Unplug();

private:
    void Run();
    CDeviceModel& m_device;
    std::mutex m_mutex;
    std::thread m_thread;
    std::atomic<bool> m_bStop{false};
    int m_nMaster = -1;
    int m_nSlaveKeep = -1;
    std::string m_strSlavePath;
};
