// The class sources over guava.jar: opening the archive up to the sorted
// class list, loading every listed class by name (find the entry, inflate,
// parse, cache; each parse also loads its super class and interfaces), and
// letting them all go again. The load and the letting go are set against
// the parse from memory of the same run.
#include "ArchiveReader.hpp"
#include "CJClassSource.hpp"
#include "ClassCache.hpp"
#include "ClassPath.hpp"
#include "GuavaJar.hpp"
#include "MedianRatios.hpp"
#include "ParseAllClasses.hpp"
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

// The names the class list shows for the jar's entries.
std::vector<std::string> listedClassNames()
{
    std::vector<std::string> entries;
    listArchiveClasses(kGuavaJar, entries);
    std::vector<std::string> names;
    for (const std::string& entry : entries)
        names.push_back(dottedNameOf(entry));
    return names;
}

// Loads every listed class by name into fresh class sources, as File > Open
// and a click on each class would; the number that failed.
std::size_t loadEveryClass(const std::vector<std::string>& names)
{
    addToClassPath(kGuavaJar);
    std::size_t failed = 0;
    for (const std::string& name : names) {
        RefAST tree = CJClassSource().loadClass(name);
        if (!tree)
            ++failed;
    }
    return failed;
}

// Reading and inflating every class entry, the part of the load that is not
// the parse: finding the entry, a stat of the jar (as each load makes one),
// reading and inflating.
void BM_InflateAllEntries(benchmark::State& state)
{
    if (!requireGuavaJar(state))
        return;
    std::vector<std::string> entries;
    listArchiveClasses(kGuavaJar, entries);
    std::size_t failed = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const std::string& entry : entries) {
            std::vector<unsigned char> inflated;
            if (!readArchiveEntryBytes(kGuavaJar, entry, inflated))
                ++failed;
            bytes += inflated.size();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * entries.size()));
    state.counters["failed"] = static_cast<double>(failed) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_InflateAllEntries)->Unit(benchmark::kMillisecond);

// Loading only: the previous iteration's classes are let go outside the
// timing, and measured on their own below.
void BM_LoadAllClasses(benchmark::State& state)
{
    if (!requireGuavaJar(state))
        return;
    const std::vector<std::string> names = listedClassNames();
    std::size_t failed = 0;
    std::size_t cached = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetClassSources();
        state.ResumeTiming();
        failed += loadEveryClass(names);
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

// Letting go of every class of the jar, as opening the next file does: the
// class sources' reset frees the 1.1 million nodes of the cached trees.
void BM_DropAllClasses(benchmark::State& state)
{
    if (!requireGuavaJar(state))
        return;
    const std::vector<std::string> names = listedClassNames();
    for (auto _ : state) {
        state.PauseTiming();
        resetClassSources();
        loadEveryClass(names);
        state.ResumeTiming();
        resetClassSources();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * names.size()));
    state.counters["classes"] = static_cast<double>(names.size());
}
BENCHMARK(BM_DropAllClasses)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The parse alone, from memory, in the same run for the ratios below.
void BM_ParseAllClasses(benchmark::State& state) { benchmarkParseAllClasses(state); }
BENCHMARK(BM_ParseAllClasses)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarksWithRatios(argc, argv,
                                   {{"load/parse", "BM_LoadAllClasses", "BM_ParseAllClasses"},
                                    {"drop/parse", "BM_DropAllClasses", "BM_ParseAllClasses"}});
}
