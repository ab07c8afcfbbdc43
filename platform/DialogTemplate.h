// The dialog template type: what a resource compiler produces for a dialog
// and what the dialog runner renders. The templates themselves and their ids
// are the resources' (resources/DialogTemplates.h).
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
