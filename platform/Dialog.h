// CDialog: a modal dialog on a numbered template, shown by a dialog runner
// that the host installs. The runner sees the control states (radio groups
// and check boxes, by control id) and answers IDOK or IDCANCEL; with no
// runner installed a dialog ends as if closed without OK.
#pragma once

#include <functional>
#include <map>

#include "platform/Export.h"
#include "platform/Window.h"

class CDialog;

class IRPLATFORM_API CDataExchange {
public:
    CDataExchange(CDialog* dialog, bool saveAndValidate) : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}
    CDialog* m_pDlgWnd;
    bool m_bSaveAndValidate; // true: controls -> members
};

class IRPLATFORM_API CDialog : public CWnd {
public:
    CDialog(UINT templateId, CWnd* parent);
    ~CDialog() override;

    // Runs the dialog: members -> controls, the runner, and on IDOK
    // controls -> members. Returns IDOK or IDCANCEL.
    virtual INT_PTR DoModal();
    UINT GetTemplateId() const { return m_nTemplateId; }
    CWnd* GetParent() const { return m_pParent; }

    // Control state as the runner sees it: the checked index of a radio group
    // (keyed by its first button) or the state of a check box.
    int GetControlValue(int controlId) const;
    void SetControlValue(int controlId, int value);

    BOOL UpdateData(BOOL saveAndValidate = TRUE);

protected:
    virtual void DoDataExchange(CDataExchange* dx);

private:
    UINT m_nTemplateId;
    CWnd* m_pParent;
    std::map<int, int> m_controls;
};

IRPLATFORM_API void DDX_Radio(CDataExchange* dx, int firstControlId, int& value);
IRPLATFORM_API void DDX_Check(CDataExchange* dx, int controlId, int& value);

// The host's dialog runner; returns the previous one. An empty function
// removes it.
using DialogRunner = std::function<INT_PTR(CDialog& dialog)>;
IRPLATFORM_API DialogRunner SetDialogRunner(DialogRunner runner);
