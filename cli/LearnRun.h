// One learning run on an open learner: Learn with a window that shows the
// wait and turns Ctrl-C into an abort, then Process with the transmission-
// type question answered as asked. Used by learn and demo, whose rows catch
// the interrupt (CInterrupt) that this turns into an abort.
#pragma once

#include "cli/Session.h"
#include "ircode/LearnedCode.h"
#include "ircode/Signal.h"

enum class ETransmissionAnswer { Ask, Continuous, Single };

struct CLearnRequest {
    bool bNoRepeatSearch = false;
    ETransmissionAnswer eAnswer = ETransmissionAnswer::Ask;
    // The choices Process makes (don't ask again, continuous, extended
    // capture) are read from the profile before and stored after, as a host
    // keeps them; an answer given on the command line is not stored.
    bool bKeepChoices = false;
};

struct CLearnResult {
    int nStatus = 0;
    bool bHasCode = false;  // Process returned a code (status 100 or 105)
    bool bLineGone = false; // the port hung up or failed: the task was aborted for it
    ircode::CLearnedCode code;
    ircode::CIrSignal capture; // the pulse train the code was made from, as one frame ending at its last mark
};

CLearnResult LearnCode(CLearnerSession& session, const CLearnRequest& request);
// When the capture decodes and the learned code does not, the learner's
// repeat search cut the signal (a single short press of a frame that has
// a run of equal pairs): what happened and what to do; "" otherwise.
std::string RepeatSplitWarning(const CLearnResult& result);
