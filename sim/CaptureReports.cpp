// The device model's capture: arming ("Z", "A", "M"/"Y"), the key press, and
// the W and T/Q reports, sent as fast as the line takes them.
#include "sim/DeviceModel.h"

#include <string>

using namespace ircode;

namespace {

std::int64_t SignalNs(const CIrSignal& received) { return TotalUs(received.introUs) * 1000; }

} // namespace

bool CDeviceModel::IsArmed() const { return m_bArmed; }

bool CDeviceModel::HasCapture() const { return m_bHasCapture; }

void CDeviceModel::SetSignal(const CHeldKey& key, int pressDelayMs)
{
    m_signal = key.signal;
    m_signal.introUs = key.HeldUs();
    m_signal.repeatUs.clear();
    m_bHasSignal = true;
    m_nPressDelayMs = pressDelayMs;
    if (m_bArmed && m_nCapturedNs == INT64_MAX)
        m_nPressNs = pressDelayMs >= 0 ? m_nNowNs + std::int64_t(pressDelayMs) * 1'000'000 : INT64_MAX;
}

void CDeviceModel::PressKey(std::int64_t nowUs)
{
    Advance(nowUs * 1000);
    if (!m_bArmed || m_nCapturedNs != INT64_MAX) return;
    m_nPressNs = INT64_MAX;
    CaptureNow(m_nNowNs);
}

// Arming drops the capture before it; the prompt comes once a key is pressed
// and its signal is over.
void CDeviceModel::Arm(int sampleRate, bool automatic)
{
    m_report.Stop();
    Disarm();
    m_bHasCapture = false;
    m_capture = CIrSignal{};
    m_bArmed = true;
    m_bAutomatic = automatic;
    m_nSampleRate = sampleRate;
    Emit("\n");
    if (m_bHasSignal && m_nPressDelayMs >= 0) m_nPressNs = m_nNowNs + std::int64_t(m_nPressDelayMs) * 1'000'000;
}

void CDeviceModel::Disarm()
{
    m_bArmed = false;
    m_nPressNs = INT64_MAX;
    m_nCapturedNs = INT64_MAX;
}

void CDeviceModel::CaptureNow(std::int64_t pressNs)
{
    if (!m_bArmed) return;
    m_pressed = m_bHasSignal ? m_signal : CIrSignal{};
    m_nCapturedNs = pressNs + SignalNs(m_pressed);
}

void CDeviceModel::CompleteCapture()
{
    const std::int64_t atNs = m_nCapturedNs;
    m_nCapturedNs = INT64_MAX;
    m_bArmed = false;
    m_capture = m_pressed;
    m_bHasCapture = true;
    if (m_bAutomatic) {
        m_nSampleRate = SimAutoSampleRate(m_capture);
        Emit(std::to_string(m_nSampleRate), atNs);
    }
    Emit(">", atNs);
}

void CDeviceModel::CmdArmType1(const std::string&) { Arm(3, false); }

void CDeviceModel::CmdArmAuto(const std::string&) { Arm(m_nSampleRate, true); }

void CDeviceModel::CmdSampleLength(const std::string& argument)
{
    m_nSampleLength = std::stoi(argument);
    Emit(">");
}

void CDeviceModel::CmdArmAtRate(const std::string& argument)
{
    const int rate = std::stoi(argument);
    if (rate < 1 || rate > 3) {
        CmdUnknown(argument);
        return;
    }
    Arm(rate, false);
}

void CDeviceModel::CmdRawReport(const std::string&) { StartReport(CReportWords::RAW); }

// The period argument only tells the device the learner's unit; the device
// reports in sample ticks all the same.
void CDeviceModel::CmdTimedReport(const std::string&) { StartReport(CReportWords::TIMED); }

void CDeviceModel::StartReport(CReportWords::EKind kind)
{
    CIrSignal capture = m_capture;
    if (!m_bHasCapture) capture.introUs.clear();
    m_report.Start(capture, m_nSampleRate, kind, m_bChatter);
    m_nReportWords = 0;
    m_nReportStartNs = m_nNowNs;
}

void CDeviceModel::RefillReport()
{
    constexpr std::size_t kAhead = 8;
    if (m_bSilent) m_report.Stop(); // nothing would go out; an endless report would never end
    while (m_report.IsActive() && m_output.size() < kAhead) {
        std::uint32_t word = 0;
        if (!m_report.Next(word)) break;
        char text[8];
        std::size_t length = 0;
        SimAppendWord(word, text, length);
        if (m_nReportWords == m_nCutWordAfter) {
            // The device stops half-way through this word and says no more.
            Emit(std::string(text, length / 2), m_nReportStartNs);
            m_report.Stop();
            break;
        }
        Emit(std::string(text, length), m_nReportStartNs);
        ++m_nReportWords;
    }
}
