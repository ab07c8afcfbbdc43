// libFuzzer entry: see fuzz/harness/SignalStreamHarness.h for what one input is.
#include <cstdio>
#include <cstdlib>

#include "fuzz/harness/SignalStreamHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string problem = SignalStreamText::Run(data, size);
    if (!problem.empty()) {
        std::fprintf(stderr, "finding: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
