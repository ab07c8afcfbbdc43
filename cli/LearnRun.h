// One learning run on an open learner: Learn with a window that shows the
// wait and turns Ctrl-C into an abort, then Process with the transmission-
// type question answered as asked. Used by learn and demo, whose rows catch
// the interrupt (CInterrupt) that this turns into an abort.
#pragma once

#include "cli/Session.h"
#include "ircode/LearnedCode.h"

enum class ETransmissionAnswer { Ask, Continuous, Single };

struct CLearnRequest {
    bool bNoRepeatSearch = false;
    ETransmissionAnswer eAnswer = ETransmissionAnswer::Ask;
};

struct CLearnResult {
    int nStatus = 0;
    bool bHasCode = false; // Process returned a code (status 100 or 105)
    CLearnedCode code;
};

CLearnResult LearnCode(CLearnerSession& session, const CLearnRequest& request);
