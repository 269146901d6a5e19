// The archive the benchmarks measure, and its class entries inflated once
// into memory so that the parse benchmarks time parsing alone.
#ifndef QUILLON_BENCH_GUAVAJAR_HPP
#define QUILLON_BENCH_GUAVAJAR_HPP

#include <cstddef>
#include <string>
#include <vector>

namespace benchmark {
class State;
}

extern const char* const kGuavaJar;

struct ClassEntry {
    std::string name;  // entry name, e.g. com/google/common/base/Strings.class
    std::string bytes; // the inflated class file
};

// Every class entry of the jar that could be read, in central-directory
// order; empty when the jar is absent. Read on first use and kept.
const std::vector<ClassEntry>& guavaClasses();

std::size_t totalBytes(const std::vector<ClassEntry>& classes);

// Marks the benchmark skipped and returns false when the jar is absent.
bool requireGuavaJar(benchmark::State& state);

// guavaClasses(), or null after marking the benchmark skipped when there
// are none.
const std::vector<ClassEntry>* requireGuavaClasses(benchmark::State& state);

#endif
