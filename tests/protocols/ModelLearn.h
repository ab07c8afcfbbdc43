// Learning a neutral signal through the device model on the virtual clock,
// as the protocol tests need it: the key held for a few repeats, Learn then
// Process, and the learned code back as a neutral signal.
#pragma once

#include <memory>

#include "capture/TransmitTypeDlg.h"
#include "fnmodel/SubFnCopy.h"
#include "ircode/SignalCode.h"
#include "platform/Dialog.h"
#include "sim/Signal.h"
#include "tests/support/SimFixture.h"

struct CLearnSettings {
    int nRate = 2;
    bool bOptimised = true;
    double dJitterPercent = 0;
    unsigned nSeed = 1;
};

class CModelLearnFixture : public CSimFixture {
protected:
    // false when the learner returned no code.
    bool LearnSignal(const std::vector<int>& heldUs, int carrierHz, const CLearnSettings& settings,
                     ircode::CIrSignal& learned)
    {
        CHeldKey held;
        held.signal.nCarrierHz = carrierHz;
        held.signal.introUs = heldUs;
        if (settings.dJitterPercent > 0) held = Signals::WithJitter(held, settings.dJitterPercent, settings.nSeed);
        UseDevice(2);
        auto learner = OpenLearner();
        if (!learner) return false;
        learner->m_prefs.bAutoSampleRate = 0;
        learner->m_prefs.nSampleRate = settings.nRate;
        learner->m_prefs.nSignalOptimization = settings.bOptimised ? 0 : 1;
        m_device.SetSignal(held, 0);
        CWnd host;
        if (learner->Learn(&host) != 1) return false;
        const DialogRunner previous = SetDialogRunner([](CDialog&) -> INT_PTR { return IDCANCEL; });
        std::unique_ptr<CIrSubFnObj> code(learner->Process(0x11, 0));
        SetDialogRunner(previous);
        if (!code) return false;
        const ircode::CLearnedCode plain = FromSubFn(*code);
        learned = ircode::SignalFromLearned(plain);
        return true;
    }

    bool LearnSignal(const ircode::CIrSignal& signal, int repeats, const CLearnSettings& settings,
                     ircode::CIrSignal& learned)
    {
        return LearnSignal(ircode::HeldDurations(signal, repeats), signal.nCarrierHz, settings, learned);
    }
};
