// The learner's dialog templates as data, what a resource compiler would
// have produced, and their ids. A host that shows a dialog renders it from
// its template (the type is the platform's).
#pragma once

#include "platform/DialogTemplate.h"
#include "platform/Types.h"

constexpr UINT IDD_SIGNAL_TRANSMISSION = 130;
constexpr UINT IDD_SIGNAL_DEBUGGER = 829;

constexpr int IDC_CONTINUOUS = 8006;
constexpr int IDC_SINGLE = 8007;
constexpr int IDC_DONT_ASK = 8005;

extern const DialogTemplate g_dlgSignalTransmission;
extern const DialogTemplate g_dlgSignalDebugger;
