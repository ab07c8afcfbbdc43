// The learner's wire words that the plugin speaks itself (arming a capture
// without blocking lircd's loop) and the plugin's own limits. Everything
// else on the line goes through the driver's calls.
#pragma once

namespace LircWire {

constexpr char kEscape[] = "\x1B"; // cancels what the device does; answered by the prompt
constexpr char kPrompt = '>';
constexpr char kLineFeed = '\n'; // two of them acknowledge an arming command
constexpr char kArmType1[] = "Z\r";
constexpr char kArmAutoRate[] = "A\r"; // the device picks the rate, reports it as '1'..'3'
constexpr char kSampleLength[] = "M%i\r";
constexpr char kArmAtRate[] = "Y%i\r";

constexpr unsigned kWakeLimitMs = 1000;     // the prompt after the escape byte
constexpr unsigned kArmStepLimitMs = 1000;  // the prompt after the sample length
constexpr unsigned kLineFeedLimitMs = 2000; // each acknowledging line feed

// A capture of exactly this many pairs filled the normal buffer: it is read
// again with the extended limit.
constexpr int kFullNormalCapture = 199;

// The port number the plugin gives its device path ($IRLEARNER_COM99).
constexpr int kPluginPort = 99;

// A held key: the learner goes on sending while lircd's repeat calls come;
// it is stopped when none has come within the frame, its gap and this.
constexpr int kHoldMarginMs = 100;

// Mode2: every capture starts with a long space, as after an idle line.
constexpr int kLeadingSpaceUs = 1000000;

} // namespace LircWire

namespace LircWire {

// Mode2: the learner's capture ends with its last mark (its own last space
// only copies that mark); the silence after it is reported as this timeout.
constexpr int kTrailingTimeoutUs = 200000;

} // namespace LircWire
