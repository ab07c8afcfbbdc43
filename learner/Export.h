// Export macro of the driver module (libirlearner): only the public API is
// visible; internal members and helpers stay hidden.
#pragma once

#if defined(IRLEARNER_BUILD)
#define IRLEARNER_API __attribute__((visibility("default")))
#else
#define IRLEARNER_API
#endif
