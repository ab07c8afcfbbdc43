// The fixture most learner tests stand on: a virtual clock, a simulated
// device of a chosen type and the in-process line that joins them, plus
// helpers that make a learner on it.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "learner/IrLearner.h"
#include "platform/Clock.h"
#include "sim/DeviceModel.h"
#include "sim/InProcessLine.h"
#include "sim/Signal.h"

class CSimFixture : public ::testing::Test {
protected:
    // hardwareType: the device's type, 1 or 2 (UseDevice changes it later).
    explicit CSimFixture(int hardwareType = 2);
    ~CSimFixture() override;

    // Replaces the device by a fresh one of the given type (nothing open).
    void UseDevice(int hardwareType);
    std::unique_ptr<CIrLearner> NewLearner();
    // A learner that has found the device: OpenPort(1) gave 100.
    std::unique_ptr<CIrLearner> OpenLearner();
    // The user presses the key now (the device must be armed).
    void PressKey() { m_device.PressKey(m_line.NowUs()); }
    // Lets the virtual time run, polling nothing.
    void AdvanceMs(int ms) { m_clock.AdvanceMs(ms); }

    CVirtualClock m_clock;
    CScopedClock m_clockScope{&m_clock};
    CDeviceModel m_device{2};
    CInProcessLine m_line{m_device, m_clock};
};
