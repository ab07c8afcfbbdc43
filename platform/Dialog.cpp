/*
 * Runs a modal dialog as an exchange of values: members are copied into the control map, the
 * installed runner may change them there, and on IDOK they are copied back. One DoDataExchange
 * serves both directions, chosen by the flag in CDataExchange.
 */
#include "platform/Dialog.h"

#include <mutex>

namespace {
std::mutex g_runnerMutex;
DialogRunner g_runner;
} // namespace

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nTemplateId(templateId), m_pParent(parent) {}

CDialog::~CDialog() = default;

INT_PTR CDialog::DoModal()
{
    DialogRunner runner;
    {
        std::lock_guard<std::mutex> lock(g_runnerMutex);
        // Copied under the lock and called after its release, so a runner may open another dialog
        // or replace itself without a deadlock.
        runner = g_runner;
    }
    UpdateData(FALSE);
    const INT_PTR result = runner ? runner(*this) : IDCANCEL;
    // Any answer but IDOK counts as a cancel and leaves the members as they were.
    if (result != IDOK) return IDCANCEL;
    UpdateData(TRUE);
    return IDOK;
}

int CDialog::GetControlValue(int controlId) const
{
    auto it = m_controls.find(controlId);
    // A control that was never set reads as 0.
    return it == m_controls.end() ? 0 : it->second;
}

void CDialog::SetControlValue(int controlId, int value) { m_controls[controlId] = value; }

BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate != FALSE);
    DoDataExchange(&dx);
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

void DDX_Radio(CDataExchange* dx, int firstControlId, int& value)
{
    if (dx->m_bSaveAndValidate)
        value = dx->m_pDlgWnd->GetControlValue(firstControlId);
    else
        dx->m_pDlgWnd->SetControlValue(firstControlId, value);
}

void DDX_Check(CDataExchange* dx, int controlId, int& value)
{
    if (dx->m_bSaveAndValidate)
        value = dx->m_pDlgWnd->GetControlValue(controlId) ? 1 : 0;
    else
        dx->m_pDlgWnd->SetControlValue(controlId, value);
}

DialogRunner SetDialogRunner(DialogRunner runner)
{
    std::lock_guard<std::mutex> lock(g_runnerMutex);
    DialogRunner previous = std::move(g_runner);
    g_runner = std::move(runner);
    return previous;
}
