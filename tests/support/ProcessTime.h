// The processor time another process has used so far, for the tests and
// benchmarks that measure a peer (lircd) or the command at rest.
#pragma once

#include <sys/types.h>

// User plus system time of pid in clock ticks (sysconf(_SC_CLK_TCK) a
// second), from /proc/PID/stat; 0 when the process is gone.
long ProcessCpuTicks(pid_t pid);
