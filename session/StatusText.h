// What a learner status means, for people: the library's text with the
// meaning of codes whose text alone says little.
#pragma once

#include <string>

#include "learner/IrLearner.h"

// What a status means, for the codes whose text alone says little; "" otherwise.
const char* StatusMeaning(int status);
// "Communications error (status 102: ...)".
std::string StatusText(CIrLearner& learner, int status);
