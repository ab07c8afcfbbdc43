// What every harness asserts after a call: the process-wide flags are free,
// the status is one the call can give, and a learned sub-function is
// self-consistent. A check returns an empty text when it holds.
#pragma once

#include <initializer_list>
#include <string>

#include "learner/IrLearner.h"
#include "platform/IrData.h"

namespace FuzzChecks {

inline std::string Join(const std::string& a, const std::string& b)
{
    if (a.empty()) return b;
    if (b.empty()) return a;
    return a + "; " + b;
}

inline std::string StatusIn(const char* call, int status, std::initializer_list<int> allowed)
{
    for (int s : allowed)
        if (s == status) return {};
    return std::string(call) + ": unexpected status " + std::to_string(status);
}

// Both flags are free after every call: an abort request ends with the task
// it was asked of.
inline std::string FlagsFree(const char* call)
{
    std::string problem;
    if (CIrLearner::s_bTaskRunning.load() != 0) problem = std::string(call) + ": busy flag left set";
    if (CIrLearner::s_bAbortRequested.load() != 0)
        problem = Join(problem, std::string(call) + ": abort request left set");
    return problem;
}

// Clears what a failing call may have left, so that one case cannot leak
// into the next.
inline void ResetFlags()
{
    CIrLearner::s_bTaskRunning.store(0);
    CIrLearner::s_bAbortRequested.store(0);
}

// A learned sub-function: a table of 1 to 15 ascending durations within
// 1..32767, every index inside the table, two indices per pair of the
// header's counts (which hold the low 8 bits of the pair counts).
inline std::string LearnedObjectProblem(CIrSubFnObj& obj)
{
    const CUIntArray& table = obj.m_timingTable;
    const CUIntArray& index = obj.m_indexSequence;
    const int t = table.GetSize();
    if (t < 1 || t > 15) return "timing table of " + std::to_string(t) + " entries";
    for (int i = 0; i < t; ++i) {
        if (table[i] < 1 || table[i] > 32767) return "timing value " + std::to_string(table[i]) + " out of range";
        if (i > 0 && table[i] <= table[i - 1]) return "timing table not ascending at " + std::to_string(i);
    }
    if (index.GetSize() % 2 != 0) return "odd index count " + std::to_string(index.GetSize());
    for (int i = 0; i < index.GetSize(); ++i)
        if (index[i] >= static_cast<UINT>(t)) return "index " + std::to_string(index[i]) + " outside the table";
    const int pairs = index.GetSize() / 2;
    if ((pairs & 0xFF) != ((obj.m_nIntroPairs + obj.m_nRepeatPairs) & 0xFF))
        return "index pairs " + std::to_string(pairs) + " but header " + std::to_string(obj.m_nIntroPairs) + "+" +
               std::to_string(obj.m_nRepeatPairs);
    return {};
}

} // namespace FuzzChecks
