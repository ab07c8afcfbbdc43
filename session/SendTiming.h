// How long the learner transmits a code for a number of repeats, and the
// code cut to one frame: what a sender needs to stop a transmission in time.
#pragma once

#include <string>

#include "ircode/LearnedCode.h"

// How long the learner takes for the frame (intro and repeat) and then
// `repeats` more repeats, in milliseconds; a code without repeat repeats whole.
double FrameMs(const ircode::CLearnedCode& code, long repeats);
// Once is one frame: where the intro holds a whole frame (as many pairs as
// the repeat or more), the repeat after it is left out. A short intro, a
// lead-in before the repeated frame, goes with the repeat.
bool KeepOneFrame(ircode::CLearnedCode& code, std::string& error);
