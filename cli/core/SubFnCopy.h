// Copies between the library's sub-function object and the command's plain
// learned-code record.
#pragma once

#include <memory>

#include "ircode/LearnedCode.h"
#include "platform/IrData.h"

CLearnedCode FromSubFn(const CIrSubFnObj& subFn);
std::unique_ptr<CIrSubFnObj> ToSubFn(const CLearnedCode& code);
