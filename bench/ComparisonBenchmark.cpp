// The comparison of guava.jar with itself, class by class, beside the
// parse of the same classes: `quillon-cli diff` of two archives costs two
// loads and one comparison, and the comparison should cost no more than a
// load. The trees are parsed once, outside the timing. The rows of the
// comparison window come from the same pairing and are measured beside it.
#include "AlignedComparison.hpp"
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

std::size_t rowCount(const AlignedRow& row)
{
    std::size_t count = 1;
    for (const AlignedRow& child : row.children)
        count += rowCount(child);
    return count;
}

// Every class against itself as the comparison window lays it out: both
// sides turned into compared items, then aligned into rows side by side.
void BM_AlignEveryClassWithItself(benchmark::State& state)
{
    if (!requireGuavaClasses(state))
        return;
    const std::vector<RefAST>& trees = guavaTrees();
    std::size_t rows = 0;
    for (auto _ : state) {
        rows = 0;
        for (const RefAST& tree : trees) {
            const ComparedItem left = meaningItems(tree, {});
            const ComparedItem right = meaningItems(tree, {});
            rows += rowCount(alignItems(left, right));
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * trees.size()));
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_AlignEveryClassWithItself)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
