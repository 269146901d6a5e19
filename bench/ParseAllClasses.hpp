// The parse of every guava class from memory (tree and ranges built, each
// tree freed when the next is parsed): the figure the other benchmarks of the
// class sources and of comparison are set against.
#ifndef QUILLON_BENCH_PARSEALLCLASSES_HPP
#define QUILLON_BENCH_PARSEALLCLASSES_HPP

#include "GuavaJar.hpp"

#include <vector>

namespace benchmark {
class State;
}

// Bytes and classes per iteration, as the parse benchmarks report them.
void countThroughput(benchmark::State& state, const std::vector<ClassEntry>& classes);

// The body of a benchmark; registered by each binary that needs the figure
// beside its own, so that both come from one run.
void benchmarkParseAllClasses(benchmark::State& state);

#endif
