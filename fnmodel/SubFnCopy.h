// The copy between the driver's sub-function object (what Process returns
// and the transmit calls take) and the code library's learned-code record.
// Inline, so that a host, the command and the plugin share it without a
// symbol the driver would have to export.
#pragma once

#include <memory>

#include "ircode/LearnedCode.h"
#include "platform/IrData.h"

inline ircode::CLearnedCode FromSubFn(const CIrSubFnObj& subFn)
{
    ircode::CLearnedCode code;
    code.nCarrierCode = subFn.m_nCarrierCode;
    code.nIntroPairs = subFn.m_nIntroPairs;
    code.nRepeatPairs = subFn.m_nRepeatPairs;
    code.timingTable = subFn.m_timingTable.Items();
    code.indexSequence = subFn.m_indexSequence.Items();
    return code;
}

inline std::unique_ptr<CIrSubFnObj> ToSubFn(const ircode::CLearnedCode& code)
{
    auto subFn = std::make_unique<CIrSubFnObj>();
    subFn->m_nCarrierCode = static_cast<unsigned char>(code.nCarrierCode);
    subFn->m_nIntroPairs = static_cast<unsigned char>(code.nIntroPairs);
    subFn->m_nRepeatPairs = static_cast<unsigned char>(code.nRepeatPairs);
    for (unsigned value : code.timingTable) subFn->m_timingTable.Add(value);
    for (unsigned index : code.indexSequence) subFn->m_indexSequence.Add(index);
    return subFn;
}
