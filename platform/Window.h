// CWnd and CProgressCtrl: a window object whose handle stays null unless the
// host creates a window, and whose messages go to a virtual window procedure
// that the host overrides. No windowing system stands behind them.
#pragma once

#include "platform/Export.h"
#include "platform/Types.h"

struct CRuntimeClass {
    const char* m_lpszClassName;
};

class IRPLATFORM_API CWnd {
public:
    CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;
    virtual ~CWnd();

    virtual const CRuntimeClass* GetRuntimeClass() const;
    static const CRuntimeClass classCWnd;

    HWND GetSafeHwnd() const { return m_hWnd; }

    // Delivers the message synchronously to WindowProc and returns its result.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // The handle the host gave this object's window; null without one.
    HWND m_hWnd = nullptr;

protected:
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
};

constexpr UINT PBM_STEPIT = 0x0405;

// Counts the step-it messages it receives; a host may override WindowProc
// (calling the base) to draw them.
class IRPLATFORM_API CProgressCtrl : public CWnd {
public:
    int GetStepCount() const { return m_nSteps; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    int m_nSteps = 0;
};
