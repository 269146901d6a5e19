/*
 * Times one parse of every cached class per iteration and reports the throughput.
 * requireGuavaClasses must succeed before the loop. countThroughput runs after the loop because it
 * reads state.iterations().
 */
#include "ParseAllClasses.hpp"

#include "ParseFromMemory.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

void countThroughput(benchmark::State& state, const std::vector<ClassEntry>& classes)
{
    // Totals are the per-pass sizes times the iteration count, e.g. 3 iterations over 2,000,000
    // bytes report 6,000,000 bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * totalBytes(classes)));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * classes.size()));
    state.counters["classes"] = static_cast<double>(classes.size());
}

void benchmarkParseAllClasses(benchmark::State& state)
{
    const std::vector<ClassEntry>* found = requireGuavaClasses(state);
    if (!found)
        return;
    const std::vector<ClassEntry>& classes = *found;
    std::size_t failed = 0;
    std::string firstError;
    for (auto _ : state) {
        for (const ClassEntry& c : classes) {
            std::string error;
            RefAST tree = parseFromMemory(c.bytes, error);
            // Every failure is counted, but only the first one's entry name and error text are
            // kept for the message.
            if (!tree && failed++ == 0)
                firstError = c.name + ": " + error;
            benchmark::DoNotOptimize(tree);
        }
    }
    if (failed)
        std::fprintf(stderr, "parse failures: %zu, the first: %s\n", failed, firstError.c_str());
    countThroughput(state, classes);
    // Failures add up over all iterations, so dividing by iterations gives the failed classes per
    // pass.
    state.counters["failed"] = static_cast<double>(failed) / static_cast<double>(state.iterations());
}
