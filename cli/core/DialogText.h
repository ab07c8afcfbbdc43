// A modal dialog drawn as text from its template: the static texts, radio
// buttons, check boxes and buttons in the template's order, with a key for
// each choice, and the answer line that sets them. Pure: the caller does the
// reading and writing.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/DialogTemplate.h"

// Control values as the dialog keeps them: a radio group's checked index
// under its first button's id, a check box's state under its own id.
using DialogValues = std::map<int, int>;

// The ids the values are kept under (radio groups and check boxes).
std::vector<int> DialogValueIds(const DialogTemplate& dialog);
std::string RenderDialog(const DialogTemplate& dialog, const DialogValues& values);
// The line that says which keys do what.
std::string DialogKeyHelp(const DialogTemplate& dialog);

enum class EDialogAnswer { Ok, Cancel, Invalid };
// One typed line: keys of choices, applied in order, then OK; an empty line
// is OK as the dialog stands; "q" or Escape closes it without OK. An invalid
// line changes nothing.
EDialogAnswer ApplyDialogAnswer(const DialogTemplate& dialog, const std::string& line, DialogValues& values);
