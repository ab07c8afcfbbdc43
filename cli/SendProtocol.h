// What send does for a code whose protocol it knows: the next value of a
// toggle protocol's toggle (unless the code is to go as learned), and the
// frames a protocol needs at least (Sony: three) even for a short press.
#pragma once

#include <string>

#include "ircode/LearnedCode.h"

struct CSendAdjustment {
    std::string strNote;      // what was changed, for the user; "" when nothing
    std::string strToggleKey; // the code the toggle belongs to; "" when none
    long long nToggle = 0;    // the toggle now sent
};

// Changes code in place; false with the reason when the changed code cannot
// be built (code is then as it was).
bool AdjustForProtocol(ircode::CLearnedCode& code, bool asLearned, CSendAdjustment& adjustment, std::string& error);
