// The serial devices a learner's adapter shows up as on this host: the
// device families as glob patterns (the LIRC plugin hands them to lircd's
// device listing) and the devices present, for a scan. Opening a port is
// the serial port library's (platform/SerialPort.h).
#pragma once

#include <string>
#include <vector>

#include "platform/Export.h"

// USB adapters by their stable names first, then the plain device nodes;
// ended by a null pointer.
IRPLATFORM_API extern const char* const kSerialDevicePatterns[];
// Every device present of those families, sorted, each device once (by its
// real path); a ttyS node with no UART behind it (most of the 32 the kernel
// makes) answers nothing and is left out rather than waited on.
IRPLATFORM_API std::vector<std::string> ListSerialDevices();
