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

// Only a poll that finds nothing moves the virtual time; a fault answers at
// once, as the serial layer's contract says (tests that poll a dead line
// through a wait supply the time themselves).
int CInProcessLine::Read()
{
    if (!m_bOpen) return VPT_FAULT;
    const std::int64_t now = NowUs();
    const int byte = m_device.Transmit(m_nBaud, now);
    if (byte >= 0) return byte;
    if (m_device.IsUnplugged(now)) return VPT_FAULT;
    m_clock.IdleMs(1);
    return VPT_NOTHING;
}

int CInProcessLine::CheckCts()
{
    if (!m_bOpen) return 0;
    return m_device.IsCtsReady(NowUs()) ? 1 : 0;
}
