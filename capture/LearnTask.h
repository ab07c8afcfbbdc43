// CLearnTask: the busy flag held for one Learn or Process. An abort asked
// for the task ends with it: left pending, it would make every wait of the
// next operation (an OpenPort among them) give up at once.
#pragma once

#include "learner/IrLearner.h"

class CLearnTask {
public:
    CLearnTask() = default;
    CLearnTask(const CLearnTask&) = delete;
    CLearnTask& operator=(const CLearnTask&) = delete;
    ~CLearnTask() { End(); }

    bool TryStart() { return m_claim.TryClaim(); }
    void WaitAndStart() { m_claim.WaitAndClaim(); }
    // Cleared while the flag is still held, so that no other task's request
    // is lost.
    void End()
    {
        if (m_claim.IsHeld()) CIrLearner::s_bAbortRequested.store(0);
        m_claim.Release();
    }

private:
    CTaskClaim m_claim;
};
