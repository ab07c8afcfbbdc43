// What the simulated learner did since the last look, as lines for a person
// (or a test) to read: armed, captured, disarmed, line rate, frames started
// and stopped, firmware uploads.
#pragma once

#include <string>
#include <vector>

#include "sim/DeviceModel.h"

class CSimEvents {
public:
    // The lines for every change since the previous call.
    std::vector<std::string> Changes(const CDeviceModel& device);

private:
    bool m_bArmed = false;
    int m_nBaud = 19200;
    int m_nStarts = 0;
    int m_nStops = 0;
    bool m_bSending = false;
    char m_chVerdict = 0;
    bool m_bFirmwareMissing = false;
};
