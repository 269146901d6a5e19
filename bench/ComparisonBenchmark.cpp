// The comparison of guava.jar with itself, class by class, beside the
// parse of the same classes: `quillon-cli diff` of two archives costs two
// loads and one comparison, and the comparison should cost no more than a
// load. The trees are parsed once, outside the timing.
#include "ClassComparison.hpp"
#include "GuavaJar.hpp"
#include "ParseFromMemory.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

const std::vector<RefAST>& guavaTrees()
{
    static const std::vector<RefAST> trees = [] {
        std::vector<RefAST> parsed;
        for (const ClassEntry& entry : guavaClasses()) {
            std::string error;
            if (RefAST tree = parseFromMemory(entry.bytes, error))
                parsed.push_back(tree);
        }
        return parsed;
    }();
    return trees;
}

void BM_ParseEveryClass(benchmark::State& state)
{
    const std::vector<ClassEntry>* classes = requireGuavaClasses(state);
    if (!classes)
        return;
    for (auto _ : state) {
        for (const ClassEntry& entry : *classes) {
            std::string error;
            benchmark::DoNotOptimize(parseFromMemory(entry.bytes, error));
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * classes->size()));
}
BENCHMARK(BM_ParseEveryClass)->Unit(benchmark::kMillisecond);

// Every class against itself: both sides turned into compared items, then
// paired; nothing differs, so this is the whole cost of an unchanged jar.
void BM_CompareEveryClassWithItself(benchmark::State& state)
{
    if (!requireGuavaClasses(state))
        return;
    const std::vector<RefAST>& trees = guavaTrees();
    const ComparisonOptions options;
    std::size_t differences = 0;
    for (auto _ : state) {
        for (const RefAST& tree : trees)
            differences += compareClasses(tree, tree, options).size();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * trees.size()));
    state.counters["differences"] = static_cast<double>(differences);
}
BENCHMARK(BM_CompareEveryClassWithItself)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
