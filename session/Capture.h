// What a learner holds after Process, read back as plain data: the pulse
// train of the capture in microseconds with its measured carrier, whether the
// capture filled the learner's buffer, and how many frames of the learned
// code it held.
#pragma once

#include "ircode/LearnedCode.h"
#include "ircode/Signal.h"
#include "learner/IrLearner.h"

// The pairs Process read, which the learner keeps until the next learn; the
// last space, the stand-in for a gap never measured, left out.
ircode::CIrSignal CaptureOf(const CIrLearner& learner);
// The pairs a capture holds at most: 199, or 1499 once a long signal has
// switched on the extended capture.
int PairLimit(const CIrLearner& learner);
// The capture reached the learner's pair limit: the key may still have been
// held when it ended.
bool CaptureFull(const CIrLearner& learner);
// Frames of the code in a capture of pairs pairs: the intro counts once, each
// copy of the repeat (the last one may be cut short) once more.
int FramesIn(const ircode::CLearnedCode& code, int pairs);
