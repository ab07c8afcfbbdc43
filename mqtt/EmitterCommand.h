// What Home Assistant publishes to the emitter's command topic, read and
// checked before anything is sent: signed microseconds (positive on, negative
// off), the carrier in Hz and how many times the frame is repeated.
#pragma once

#include <string>

#include "ircode/Signal.h"

struct CEmitterCommand {
    ircode::CIrSignal signal; // the timings as the intro; carrier 0 for an unmodulated code
    int nRepeatCount = 0;
};

// The limits a command is held to.
constexpr size_t kMaxTimings = 16384;
constexpr int kMaxRepeatCount = 50;
constexpr int kMinModulationHz = 20000, kMaxModulationHz = 1000000;

// False with why (one line, for the log and the error topic) for a payload
// that is not JSON, has no timings, timings that are not whole numbers or
// hold a zero, a first timing that is not positive, too many of them, a
// modulation outside 0 or 20 kHz to 1 MHz, or a repeat count outside 0 to 50.
// Timings of one sign in a row are one duration.
bool ParseEmitterCommand(const std::string& payload, CEmitterCommand& command, std::string& why);
