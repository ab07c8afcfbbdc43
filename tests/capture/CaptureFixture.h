// What the capture tests on the scripted device share: a learner with the
// port open on the virtual clock, a host window that records its messages,
// and the device's report words as hex text.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "learner/IrLearner.h"
#include "platform/Dialog.h"
#include "platform/LengthyOp.h"
#include "platform/Profile.h"
#include "platform/SerialPort.h"
#include "sim/ScriptedDevice.h"

inline constexpr char kEsc[] = "\x1B";

// One report word: 2 digits up to 0x7F, else 6 with the top bit set.
inline std::string Word(unsigned value)
{
    char text[16];
    if (value < 0x80)
        std::snprintf(text, sizeof text, "%02X", value);
    else
        std::snprintf(text, sizeof text, "%06X", 0x800000u | value);
    return text;
}

inline std::string Words(const std::vector<unsigned>& values)
{
    std::string out;
    for (unsigned v : values) out += Word(v);
    return out;
}

// count pairs (first, second) as report words.
inline std::string RepeatedPair(unsigned first, unsigned second, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i) out += Word(first) + Word(second);
    return out;
}

// Records every message; onMessage runs inside the learner's call.
class CRecordingHost : public CWnd {
public:
    std::vector<UINT> m_messages;
    bool m_bOnlyZeroParams = true;
    std::function<void(UINT)> m_onMessage;
    int Count(UINT message) const
    {
        int n = 0;
        for (UINT m : m_messages) n += m == message;
        return n;
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        m_messages.push_back(message);
        if (wParam != 0 || lParam != 0) m_bOnlyZeroParams = false;
        if (m_onMessage) m_onMessage(message);
        return 0;
    }
};

// Restores the keep-alive handler, the dialog runner and the beep for a scope.
struct CScopedHooks {
    ~CScopedHooks()
    {
        SetLengthyOpHandler(nullptr);
        SetDialogRunner(nullptr);
        SetBeepHandler(nullptr);
    }
};

class CScriptedCaptureTest : public ::testing::Test {
protected:
    CScriptedCaptureTest()
    {
        Profile::SetPath(::testing::TempDir() + "irlearner-capture-no-profile.ini");
        EXPECT_EQ(vptOpenPort(1, 38400, 'N', 8, 2, 0, 1), 0);
        m_learner = std::make_unique<CIrLearner>();
        m_learner->m_prefs.nHardwareType = 2;
    }
    ~CScriptedCaptureTest() override
    {
        EXPECT_EQ(CIrLearner::s_bTaskRunning.load(), 0) << "the busy flag was left set";
        CIrLearner::s_bTaskRunning.store(0);
        CIrLearner::s_bAbortRequested.store(0);
        Profile::SetPath("");
    }

    CScopedHooks m_hooks;
    CVirtualClock m_clock;
    CScopedClock m_scope{&m_clock};
    CScriptedDevice m_device{m_clock};
    std::unique_ptr<CIrLearner> m_learner;
};
