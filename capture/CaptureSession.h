// The capture session: the steps of one capture on the line (arm, a byte of
// the armed device, measure the carrier, read the train), for Learn and
// Process and for a caller that runs its own loop, as the LIRC plugin waits
// on the descriptor between bytes. The caller says when; the steps speak the
// wire. Internal to the driver: not part of the exported API.
#pragma once

#include <vector>

#include "learner/IrLearner.h"

namespace CaptureSession {

// A capture of exactly this many pairs filled the normal buffer.
constexpr int kFullNormalCapture = 199;

// Wakes the device and arms it with the learner's sample settings; true when
// the device acknowledged the arming.
bool Arm(CIrLearner& learner);
// A byte the armed device sent: the rate an automatic type-2 device chose
// goes into the preferences; true for the prompt that reports a capture.
bool TakeByte(CIrLearner& learner, int ch);
// Measures the captured carrier; a signal without a usable carrier is read
// raw when the learner has a carrier code for it. False when it has none.
bool MeasureCarrier(CIrLearner& learner);

// A capture as the device measured it: marks and spaces in carrier periods,
// every repeat included, without the last space (it only copies its mark).
struct CRawCapture {
    std::vector<unsigned> periods;
    unsigned nCarrierCode = 0;
    int nPairs = 0;
};
enum class ERawRead { Read, NoCarrier, Unread };
// Measures the carrier and reads the train, again with the extended limit
// when it filled the normal buffer.
ERawRead ReadRaw(CIrLearner& learner, CRawCapture& capture);

} // namespace CaptureSession
