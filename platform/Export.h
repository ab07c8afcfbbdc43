// Export macro of the framework module (libirplatform): what a host platform
// would provide. Everything else in the module stays hidden.
#pragma once

#if defined(IRPLATFORM_BUILD)
#define IRPLATFORM_API __attribute__((visibility("default")))
#else
#define IRPLATFORM_API
#endif
