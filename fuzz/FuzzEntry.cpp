// The libFuzzer entry of one target: QUILLON_FUZZ_CHECK names its check
// (FuzzChecks.hpp). A fault is printed and ends the run, so that libFuzzer
// keeps the input that found it.
#include "FuzzChecks.hpp"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string fault = QUILLON_FUZZ_CHECK(data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "fault: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
