// Dialog templates as data: what a resource compiler would have produced.
// A host that shows a dialog renders it from its template.
#pragma once

#include "platform/Types.h"

enum class EDialogControl { RadioButton, CheckBox, DefaultPushButton, PushButton, StaticText, EditText };

struct DialogControlTemplate {
    EDialogControl eKind;
    int nId; // -1 for a control without an id
    const char* pszText;
    int x, y, cx, cy; // dialog units
    bool bGroup;      // starts a group
    bool bTabStop;
    bool bReadOnly; // edit panes
};

struct DialogTemplate {
    UINT nId;
    const char* pszCaption;
    int x, y, cx, cy;
    const char* pszFont;
    int nPointSize;
    bool bResizable;
    const DialogControlTemplate* pControls; // in tab order
    int nControls;
};

constexpr UINT IDD_SIGNAL_TRANSMISSION = 130;
constexpr UINT IDD_SIGNAL_DEBUGGER = 829;

constexpr int IDC_CONTINUOUS = 8006;
constexpr int IDC_SINGLE = 8007;
constexpr int IDC_DONT_ASK = 8005;

extern const DialogTemplate g_dlgSignalTransmission;
extern const DialogTemplate g_dlgSignalDebugger;
