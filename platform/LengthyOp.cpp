#include "platform/LengthyOp.h"

// The hooks are installed by the host on its user-interface thread, the same
// thread that makes the calls, so no lock is taken: the keep-alive call sits
// in loops that run a million times.
namespace {
LengthyOpHandler g_lengthyOp;
BeepHandler g_beep;
} // namespace

LengthyOpHandler SetLengthyOpHandler(LengthyOpHandler handler)
{
    LengthyOpHandler previous = std::move(g_lengthyOp);
    g_lengthyOp = std::move(handler);
    return previous;
}

void QnLengthyOp(HWND window)
{
    if (g_lengthyOp) g_lengthyOp(window);
}

BeepHandler SetBeepHandler(BeepHandler handler)
{
    BeepHandler previous = std::move(g_beep);
    g_beep = std::move(handler);
    return previous;
}

BOOL Beep(DWORD frequency, DWORD duration)
{
    if (g_beep) g_beep(frequency, duration);
    return TRUE;
}
