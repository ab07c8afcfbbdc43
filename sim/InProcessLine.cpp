// The in-process line: the device model as the serial backend, on the
// virtual clock.
#include "sim/InProcessLine.h"

#include <algorithm>

CInProcessLine::CInProcessLine(CDeviceModel& device, CVirtualClock& clock)
    : m_device(device), m_clock(clock), m_pPrevious(SetSerialBackend(this))
{
    m_nLastClockUs = m_nLineUs = m_clock.NowUs();
}

CInProcessLine::~CInProcessLine() { SetSerialBackend(m_pPrevious); }

std::int64_t CInProcessLine::NowUs()
{
    const std::int64_t now = m_clock.NowUs();
    m_nLineUs += std::max<std::int64_t>(0, now - m_nLastClockUs);
    m_nLastClockUs = now;
    return m_nLineUs;
}

int CInProcessLine::Open(int port, int baud, char, int)
{
    const int result = m_nForcedOpenResult != 0 ? m_nForcedOpenResult : port < 1 ? VPT_ERR_NO_PORT : 0;
    m_events.push_back(std::to_string(port) + "@" + std::to_string(baud) + (result ? " failed" : ""));
    m_bOpen = result == 0;
    m_nBaud = m_bOpen ? baud : 0;
    // What arrived while the port was closed is lost, as on a real port.
    const std::int64_t now = NowUs();
    while (m_bOpen && m_device.Transmit(m_nBaud, now) >= 0) {
    }
    return result;
}

void CInProcessLine::Close()
{
    m_events.push_back("close");
    m_bOpen = false;
    m_nBaud = 0;
}

void CInProcessLine::Write(const char* data, std::size_t length)
{
    if (!m_bOpen) return;
    const std::int64_t now = NowUs();
    if (m_device.IsUnplugged(now)) return;
    for (std::size_t i = 0; i < length; ++i) m_device.Receive(static_cast<std::uint8_t>(data[i]), m_nBaud, now);
}

// A poll that gives no byte lets the virtual time move on, a fault included:
// the learner's waits go on polling through faults until their limit.
int CInProcessLine::Read()
{
    const std::int64_t now = NowUs();
    if (m_bOpen) {
        const int byte = m_device.Transmit(m_nBaud, now);
        if (byte >= 0) return byte;
    }
    m_clock.IdleMs(1);
    return !m_bOpen || m_device.IsUnplugged(now) || m_device.IsReadFault(now) ? VPT_FAULT : VPT_NOTHING;
}

int CInProcessLine::CheckCts()
{
    if (!m_bOpen) return 0;
    return m_device.IsCtsReady(NowUs()) ? 1 : 0;
}
