// The dialog runner of a terminal: a modal dialog is drawn from its template
// on standard error and answered with a line on standard input. Ctrl-C
// closes it and asks the running learn task to stop.
#pragma once

#include "platform/Dialog.h"

INT_PTR RunTerminalDialog(CDialog& dialog);
// A runner that answers the transmission-type question without asking.
DialogRunner FixedTransmissionAnswer(bool continuous);

// Installs a runner for a scope and puts the previous one back.
class CScopedDialogRunner {
public:
    explicit CScopedDialogRunner(DialogRunner runner) : m_previous(SetDialogRunner(std::move(runner))) {}
    ~CScopedDialogRunner() { SetDialogRunner(std::move(m_previous)); }
    CScopedDialogRunner(const CScopedDialogRunner&) = delete;
    CScopedDialogRunner& operator=(const CScopedDialogRunner&) = delete;

private:
    DialogRunner m_previous;
};
