// The class sources over guava.jar: opening the archive up to the sorted
// class list, and loading every listed class by name (find the entry,
// inflate, parse, cache; each parse also loads its super class and
// interfaces).
#include "ArchiveReader.hpp"
#include "CJClassSource.hpp"
#include "ClassCache.hpp"
#include "ClassPath.hpp"
#include "GuavaJar.hpp"
#include "Text.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// An entry name as the class list shows it: ".class" dropped, '/' -> '.'.
std::string dottedNameOf(const std::string& entryName)
{
    return replaceChar(entryName.substr(0, entryName.size() - 6), '/', '.');
}

void BM_OpenToList(benchmark::State& state)
{
    if (!requireGuavaJar(state))
        return;
    std::size_t listed = 0;
    for (auto _ : state) {
        std::vector<std::string> entries;
        listArchiveClasses(kGuavaJar, entries);
        std::vector<std::string> names;
        names.reserve(entries.size());
        for (const std::string& entry : entries)
            names.push_back(dottedNameOf(entry));
        std::sort(names.begin(), names.end());
        listed = names.size();
        benchmark::DoNotOptimize(names.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * listed));
    state.counters["classes"] = static_cast<double>(listed);
}
BENCHMARK(BM_OpenToList)->Unit(benchmark::kMillisecond);

void BM_LoadAllClasses(benchmark::State& state)
{
    if (!requireGuavaJar(state))
        return;
    std::vector<std::string> entries;
    listArchiveClasses(kGuavaJar, entries);
    std::vector<std::string> names;
    for (const std::string& entry : entries)
        names.push_back(dottedNameOf(entry));
    std::size_t failed = 0;
    std::size_t cached = 0;
    for (auto _ : state) {
        // A fresh class path and an empty cache each time, as File > Open.
        resetClassSources();
        addToClassPath(kGuavaJar);
        for (const std::string& name : names) {
            RefAST tree = CJClassSource().loadClass(name);
            if (!tree)
                ++failed;
        }
        cached = cachedClassCount();
    }
    resetClassSources();
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * names.size()));
    state.counters["classes"] = static_cast<double>(names.size());
    state.counters["cached"] = static_cast<double>(cached);
    state.counters["failed"] = static_cast<double>(failed) / static_cast<double>(state.iterations());
}
// Long enough for a dozen iterations: the first lays out the node pool's slabs
// (page faults of fresh memory), which later ones reuse as a second opened
// jar would; `quillon-cli check` shows the cold cost.
BENCHMARK(BM_LoadAllClasses)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
