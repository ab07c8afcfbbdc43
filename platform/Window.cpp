/*
 * A sent message runs the virtual procedure directly, so an override sees it before the base
 * answers 0.
 */
#include "platform/Window.h"

const CRuntimeClass CWnd::classCWnd = {"CWnd"};

CWnd::~CWnd() = default;

const CRuntimeClass* CWnd::GetRuntimeClass() const { return &classCWnd; }

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) { return WindowProc(message, wParam, lParam); }

LRESULT CWnd::WindowProc(UINT, WPARAM, LPARAM) { return 0; }

LRESULT CProgressCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Counts first; the base's result is still returned.
    if (message == PBM_STEPIT) ++m_nSteps;
    return CWnd::WindowProc(message, wParam, lParam);
}
