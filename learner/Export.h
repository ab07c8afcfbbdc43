// Export macro of the driver module (libirlearner): only the public API is
// visible; internal members and helpers stay hidden.
#pragma once

#if defined(IRLEARNER_BUILD)
#define IRLEARNER_API __attribute__((visibility("default")))
#else
#define IRLEARNER_API
#endif

// An internal member of an exported class: the class's type information and
// virtual table are visible to hosts (dynamic_cast, sanitizers), this is not.
#define IRLEARNER_INTERNAL __attribute__((visibility("hidden")))
