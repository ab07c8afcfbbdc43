// The in-process transport: a serial backend that connects the learner to a
// device model on the virtual clock. Installed for its lifetime. Each poll
// that finds nothing moves the virtual clock by one millisecond.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/SerialPort.h"
#include "sim/DeviceModel.h"

class CInProcessLine : public ISerialBackend {
public:
    CInProcessLine(CDeviceModel& device, CVirtualClock& clock);
    ~CInProcessLine() override;
    CInProcessLine(const CInProcessLine&) = delete;
    CInProcessLine& operator=(const CInProcessLine&) = delete;

    int Open(int port, int baud, char parity, int dataBits) override;
    void Close() override;
    void Write(const char* data, std::size_t length) override;
    int Read() override;
    int CheckCts() override;

    bool IsOpen() const { return m_bOpen; }
    int HostBaud() const { return m_nBaud; }
    // A result that every Open gives (0: ports below 1 fail, others open).
    void SetOpenResult(int result) { m_nForcedOpenResult = result; }
    // Every open, as "port@baud", and every close as "close", in order.
    const std::vector<std::string>& Events() const { return m_events; }

    // The device's time line: the clock's microseconds, except that it never
    // goes back when a test sets the time of day back.
    std::int64_t NowUs();

private:
    CDeviceModel& m_device;
    CVirtualClock& m_clock;
    ISerialBackend* m_pPrevious;
    bool m_bOpen = false;
    int m_nBaud = 0;
    int m_nForcedOpenResult = 0;
    std::vector<std::string> m_events;
    std::int64_t m_nLastClockUs = 0;
    std::int64_t m_nLineUs = 0;
};
