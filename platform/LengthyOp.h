// The keep-alive call of the controls library: lets the host process its
// pending window messages during a long loop. The host installs the handler;
// with none installed the call returns at once. Beep is a hook of the same kind.
#pragma once

#include <functional>

#include "platform/Export.h"
#include "platform/Types.h"

using LengthyOpHandler = std::function<void(HWND window)>;
IRPLATFORM_API LengthyOpHandler SetLengthyOpHandler(LengthyOpHandler handler);
IRPLATFORM_API void QnLengthyOp(HWND window);

using BeepHandler = std::function<void(DWORD frequency, DWORD duration)>;
IRPLATFORM_API BeepHandler SetBeepHandler(BeepHandler handler);
IRPLATFORM_API BOOL Beep(DWORD frequency, DWORD duration);
