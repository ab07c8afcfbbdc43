#include "resources/DialogTemplates.h"

namespace {

// clang-format off
constexpr DialogControlTemplate kTransmissionControls[] = {
    {EDialogControl::RadioButton, IDC_CONTINUOUS, "Continuous Transmission (i.e.:  Volume Control)", 12, 56, 168, 10, true, false, false},
    {EDialogControl::RadioButton, IDC_SINGLE, "Single Transmission (i.e.:  Channel Number)", 12, 68, 168, 10, false, false, false},
    {EDialogControl::CheckBox, IDC_DONT_ASK, "Don't ask me again and learn all functions as continuous transmission", 4, 96, 248, 12, false, true, false},
    {EDialogControl::DefaultPushButton, IDOK, "OK", 260, 96, 50, 14, false, true, false},
    {EDialogControl::StaticText, -1, "Do you want this function to continuously transmit this data (i.e.: Volume Control), or only send the data once (i.e. Channel Number)?", 4, 32, 304, 20, false, false, false},
    {EDialogControl::StaticText, -1, "This IR Signal does not contain any repeats of IR data.", 4, 8, 304, 12, false, false, false},
};
// clang-format on

// Four read-only text panes and a Clear button; nothing opens it.
constexpr DialogControlTemplate kDebuggerControls[] = {
    {EDialogControl::EditText, 1001, "", 4, 4, 150, 90, true, true, true},
    {EDialogControl::EditText, 1002, "", 158, 4, 150, 90, false, true, true},
    {EDialogControl::EditText, 1003, "", 4, 98, 150, 90, false, true, true},
    {EDialogControl::EditText, 1004, "", 158, 98, 150, 90, false, true, true},
    {EDialogControl::PushButton, 1005, "Clear", 258, 192, 50, 14, false, true, false},
};

} // namespace

// clang-format off
const DialogTemplate g_dlgSignalTransmission = {
    IDD_SIGNAL_TRANSMISSION, "Signal Transmission", 0, 0, 312, 113, "MS Sans Serif", 8, false,
    kTransmissionControls, static_cast<int>(sizeof kTransmissionControls / sizeof kTransmissionControls[0])};
// clang-format on

// clang-format off
const DialogTemplate g_dlgSignalDebugger = {
    IDD_SIGNAL_DEBUGGER, "IR Signal Debugger", 0, 0, 312, 210, "MS Sans Serif", 8, true,
    kDebuggerControls, static_cast<int>(sizeof kDebuggerControls / sizeof kDebuggerControls[0])};
// clang-format on
