#include "cli/SimEvents.h"

#include <cstdio>

namespace {

std::string FrameLine(const CDeviceTransmission& sent)
{
    char head[128];
    if (!sent.bLearnedFrame) {
        std::snprintf(head, sizeof head, "sending stored code %c1%s", sent.chCommand ? sent.chCommand : '?',
                      sent.strStoredHex.c_str());
        return head;
    }
    std::snprintf(head, sizeof head, "sending frame: carrier %d, intro %d, repeat %d, frame byte %d, table",
                  sent.nCarrierCode, sent.nIntroPairs, sent.nRepeatPairs, sent.nFrameByte);
    std::string line = head;
    for (unsigned value : sent.timingTable) line += " " + std::to_string(value);
    line += ", indices";
    for (unsigned index : sent.indices) line += " " + std::to_string(index);
    return line + ", hex " + sent.strFrameHex;
}

} // namespace

std::vector<std::string> CSimEvents::Changes(const CDeviceModel& device)
{
    std::vector<std::string> lines;
    if (device.DeviceBaud() != m_nBaud) {
        m_nBaud = device.DeviceBaud();
        lines.push_back("line rate " + std::to_string(m_nBaud));
    }
    if (device.IsArmed() != m_bArmed) {
        m_bArmed = device.IsArmed();
        lines.push_back(m_bArmed ? "armed" : device.HasCapture() ? "captured" : "disarmed");
    }
    const CDeviceTransmission& sent = device.Transmission();
    if (sent.nStarts != m_nStarts) {
        m_nStarts = sent.nStarts;
        m_bSending = true;
        lines.push_back(FrameLine(sent));
    }
    // The learner stops twice over; one line says it.
    if (sent.nStops != m_nStops) {
        m_nStops = sent.nStops;
        if (m_bSending) lines.push_back("stopped");
        m_bSending = false;
    }
    if (device.UploadVerdict() != m_chVerdict) {
        m_chVerdict = device.UploadVerdict();
        if (m_chVerdict)
            lines.push_back("firmware upload: " + std::to_string(device.UploadedLines().size()) + " lines, verdict " +
                            std::string(1, m_chVerdict));
    }
    if (device.FirmwareMissing() != m_bFirmwareMissing) {
        m_bFirmwareMissing = device.FirmwareMissing();
        lines.push_back(m_bFirmwareMissing ? "firmware upload started: the learner has no working firmware until an "
                                             "upload ends with verdict G"
                                           : "firmware working again");
    }
    return lines;
}
