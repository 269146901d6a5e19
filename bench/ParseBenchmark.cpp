// Parse throughput over every class of guava.jar, already inflated into
// memory, against a hand-written scan of the same bytes. At the end the
// ratio of the two median CPU times is printed: how many times slower the
// parser is than a walk that only finds its way through the bytes.
#include "ClassFileScan.hpp"
#include "GuavaJar.hpp"
#include "MedianRatios.hpp"
#include "ParseAllClasses.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

void BM_ParseAllClasses(benchmark::State& state) { benchmarkParseAllClasses(state); }
BENCHMARK(BM_ParseAllClasses)->Unit(benchmark::kMillisecond);

void BM_BaselineScanAllClasses(benchmark::State& state)
{
    const std::vector<ClassEntry>* found = requireGuavaClasses(state);
    if (!found)
        return;
    const std::vector<ClassEntry>& classes = *found;
    std::size_t failed = 0;
    for (auto _ : state) {
        for (const ClassEntry& c : classes) {
            ClassFileScanResult result;
            const auto* data = reinterpret_cast<const unsigned char*>(c.bytes.data());
            if (!scanClassFile(data, c.bytes.size(), result))
                ++failed;
            benchmark::DoNotOptimize(result);
        }
    }
    countThroughput(state, classes);
    state.counters["failed"] = static_cast<double>(failed) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BaselineScanAllClasses)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarksWithRatios(argc, argv, {{"parse/baseline", "BM_ParseAllClasses", "BM_BaselineScanAllClasses"}});
}
