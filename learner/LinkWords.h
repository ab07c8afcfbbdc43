// The words of the serial link to the learner, from the driver's side: the
// bytes and command texts it sends, the characters it waits for, the two line
// rates, and how long each reply may take. The carrier codes are the code
// library's (ircode/CarrierCode.h); the device model in sim/ keeps its own
// words, so that a wrong word here cannot pass the tests on both sides.
#pragma once

#include "ircode/CarrierCode.h"
#include "platform/SerialPort.h"
#include "platform/Types.h"

namespace LinkWords {

// --- line ---------------------------------------------------------------------
constexpr int kStartBaud = 19200; // every device after power-up; the loader
constexpr int kFastBaud = 38400;  // the type-2 device after kFastRate

// Opens the port at the rate, in the one line setting the learner uses.
inline int OpenLine(int port, int baud) { return vptOpenPort(port, baud, 'N', 8, 2, 0, 1); }

// --- what the device sends ----------------------------------------------------
constexpr char kPrompt = '>';
constexpr char kType1Answer = 'A'; // the type-1 device's answer to the escape byte, before its prompt
constexpr char kUploadReady = '.';
constexpr char kUploadGood = 'G';
constexpr char kUploadBad = 'B';

// --- what the driver sends ----------------------------------------------------
// The escape byte cancels whatever the device is doing and asks for the prompt.
constexpr char kEscape = '\x1B';
constexpr char kEscapeText[] = {kEscape, '\0'};
constexpr char kFastRate[] = "B1\r";
constexpr char kStartRate[] = "B0\r";
// An unknown device: the escape byte, an empty command and kStartRate, so that
// a type-2 device left at the fast rate goes back to the start rate.
constexpr char kResetToStartRate[] = "\x1B\rB0\r";
static_assert(kResetToStartRate[0] == kEscape);
constexpr char kVersion[] = "V\r";
constexpr char kArmType1[] = "Z\r";
constexpr char kArmAutomatic[] = "A\r";         // the device picks the rate and reports it as 1 to 3
constexpr char kSampleLengthFormat[] = "M%i\r"; // then the prompt, then kSampleRateFormat arms
constexpr char kSampleRateFormat[] = "Y%i\r";
constexpr char kRawReport[] = "W\r";
constexpr char kTimedReportType1Format[] = "T%.2X\r"; // the carrier period as two hex digits
constexpr char kTimedReportFormat[] = "Q%.4X\r";      // type 2: four digits
constexpr char kLearnedFrame[] = "S\r";               // then the frame as hex text
constexpr char kStoredFirst[] = "1";                  // after the command byte, then the code as hex text
constexpr char kStoredRepeat[] = "2\r";               // after the command byte
constexpr char kStoredStop[] = "C0\r";
constexpr char kUpload = 'L';

// --- how long each reply may take, in ms --------------------------------------
constexpr unsigned kDrainLimitMs = 1000; // a device that never stops sending cannot hold up draining
constexpr unsigned kHexDigitLimitMs = 3000;
constexpr unsigned kDetectLimitMs = 2000; // the answer to the first escape byte
constexpr unsigned kFastPromptLimitMs = 1000;
constexpr unsigned kVersionLimitMs = 2000; // each of prompt, echo and the version lines
constexpr unsigned kWakeLimitMs = 1000;
constexpr unsigned kArmStepLimitMs = 1000;
constexpr unsigned kLineFeedLimitMs = 2000;
constexpr unsigned kPromptLimitMs = 2000;     // the prompt after an escape byte in a learn or a transmission
constexpr unsigned kReportLimitMs = 10000;    // the raw report's first line
constexpr unsigned kTimedReplyLimitMs = 2000; // the timed report's first line
constexpr unsigned kReplyLimitMs = 2000;      // each reply of a learned-code transmission
constexpr unsigned kUploadReadyLimitMs = 10000;
constexpr unsigned kUploadVerdictLimitMs = 20000;

// --- pauses, in ms ------------------------------------------------------------
constexpr DWORD kRateSwitchPauseMs = 100; // after a rate command, before the port is reopened or closed

} // namespace LinkWords
