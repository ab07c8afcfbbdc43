// The plugin's own words and limits. It runs a capture's steps itself (so as
// not to block lircd's loop) through the driver's capture session; everything
// else on the line goes through the driver's calls.
#pragma once

namespace LircWire {

// The port number the plugin gives its device path ($IRLEARNER_COM99).
constexpr int kPluginPort = 99;

// A held key: the learner goes on sending while lircd's repeat calls come;
// it is stopped when none has come within the frame, its gap and this.
constexpr int kHoldMarginMs = 100;

// Mode2: every capture starts with a long space, as after an idle line.
constexpr int kLeadingSpaceUs = 1000000;
// Mode2: the learner's capture ends with its last mark (its own last space
// only copies that mark); the silence after it is reported as this timeout.
constexpr int kTrailingTimeoutUs = 200000;

} // namespace LircWire
