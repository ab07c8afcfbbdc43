// Small helpers for the device model's tests: feed text, collect what is due.
#pragma once

#include <cstdint>
#include <string>

#include "sim/DeviceModel.h"

// Sends text to the device at baud, every byte at atUs.
inline void SendText(CDeviceModel& device, const std::string& text, int baud, std::int64_t atUs)
{
    for (char c : text) device.Receive(static_cast<std::uint8_t>(c), baud, atUs);
}

// Everything the device has sent by atUs, read at baud.
inline std::string Collect(CDeviceModel& device, int baud, std::int64_t atUs)
{
    std::string out;
    for (int byte; (byte = device.Transmit(baud, atUs)) >= 0;) out.push_back(static_cast<char>(byte));
    return out;
}
