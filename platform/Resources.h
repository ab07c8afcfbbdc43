// The resource chain: modules join it when they are loaded and leave it when
// they are unloaded; a string is looked up by number along the chain, the
// module that joined last first.
#pragma once

#include "platform/Export.h"
#include "platform/String.h"
#include "platform/Types.h"

struct ResourceString {
    UINT nId;
    const char* pszText;
};

struct DialogTemplate; // platform/DialogTemplate.h

struct ResourceModule {
    const char* pszName;
    const ResourceString* pStrings;
    int nStrings;
    const DialogTemplate* const* ppDialogs;
    int nDialogs;
};

IRPLATFORM_API void JoinResourceChain(const ResourceModule* module);
IRPLATFORM_API void LeaveResourceChain(const ResourceModule* module);

// Loads string id into text; returns FALSE (text emptied) when no module has it.
IRPLATFORM_API BOOL LoadResourceString(UINT id, CString& text);
// The dialog template with that id, or null.
IRPLATFORM_API const DialogTemplate* FindDialogTemplate(UINT id);
