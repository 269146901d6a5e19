// One keystroke in the class list's filter box on a list of 50,000 names:
// the matching alone, and (with the GUI) the class list narrowing its lines,
// laying them out and painting them. The aim is one frame, under 16 ms.
#include "ClassNameFilter.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#ifdef QUILLON_BENCH_WIDGETS
#include "CJClassList.hpp"

#include <QApplication>
#endif

namespace {

constexpr std::size_t kNames = 50000;

// Names shaped like those of large application jars: a few package levels,
// three-word simple names, some nested classes. Deterministic.
const std::vector<std::string>& fiftyThousandNames()
{
    static const std::vector<std::string> names = [] {
        static const char* const words[] = {
            "Abstract", "Local",  "Cache",   "Char",    "Range",   "Segment", "Immutable", "Map",
            "Entry",    "Builder", "Factory", "Stream",  "Reader",  "Writer",  "Node",      "Tree",
            "List",     "Set",     "Sorted",  "Concurrent", "Hash", "Linked",  "Array",     "Buffer",
            "Service",  "Handler", "Util",    "Impl",    "Config",  "Event",   "Listener",  "Request"};
        constexpr std::uint32_t kWords = sizeof words / sizeof words[0];
        std::vector<std::string> all;
        all.reserve(kNames);
        std::uint32_t seed = 12345;
        auto next = [&seed] { return seed = seed * 1664525u + 1013904223u, seed >> 8; };
        for (std::size_t i = 0; i < kNames; ++i) {
            std::string name = "com.example.module" + std::to_string(next() % 40) + ".feature" + std::to_string(next() % 25)
                + ".";
            for (int w = 0; w < 3; ++w)
                name += words[next() % kWords];
            if (next() % 4 == 0)
                name += std::string("$") + words[next() % kWords];
            all.push_back(std::move(name));
        }
        std::sort(all.begin(), all.end());
        return all;
    }();
    return names;
}

// The patterns: the first keystroke (matches much), a word, camel humps, a
// wildcard, and a pattern that matches nothing.
const char* const kPatterns[] = {"c", "Cache", "LCS", "Local*Entry", "zzzz"};

void BM_FilterKeystroke(benchmark::State& state)
{
    const ClassNameFilter filter(fiftyThousandNames());
    const std::string pattern = kPatterns[state.range(0)];
    std::size_t shown = 0;
    for (auto _ : state) {
        shown = filter.matching(pattern).size();
        benchmark::DoNotOptimize(shown);
    }
    state.SetLabel(pattern);
    state.counters["shown"] = static_cast<double>(shown);
}
BENCHMARK(BM_FilterKeystroke)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

#ifdef QUILLON_BENCH_WIDGETS
// Each iteration is one keystroke: the filter grows by a letter or, on the
// last argument, is cleared again (the list then shows every line).
void BM_ClassListKeystroke(benchmark::State& state)
{
    CJClassList list;
    list.resize(350, 700);
    list.show();
    list.InsertItems(fiftyThousandNames());
    list.setCurrentRow(kNames / 2);
    QApplication::processEvents();
    const std::string pattern = kPatterns[state.range(0)];
    bool filtered = false;
    for (auto _ : state) {
        filtered = !filtered;
        list.setFilter(filtered ? pattern : std::string());
        QApplication::processEvents(); // layout and paint
    }
    state.SetLabel(pattern + " and back");
}
BENCHMARK(BM_ClassListKeystroke)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// Filling the list with all the names at once, as opening a jar or folder
// of that many classes does, up to the first paint.
void BM_ClassListFill(benchmark::State& state)
{
    CJClassList list;
    list.resize(350, 700);
    list.show();
    QApplication::processEvents();
    for (auto _ : state) {
        list.DeleteAllItems();
        list.InsertItems(fiftyThousandNames());
        QApplication::processEvents();
    }
}
BENCHMARK(BM_ClassListFill)->Unit(benchmark::kMillisecond);

// The same names in groups, as several files with nested archives show
// them: two files, each with 50 nested archives below a header, then a
// keystroke of the filter over the groups.
std::vector<ClassListGroup> groupedNames()
{
    constexpr std::size_t kGroups = 100;
    const std::vector<std::string>& names = fiftyThousandNames();
    std::vector<ClassListGroup> groups;
    for (std::size_t file = 0; file < 2; ++file) {
        const int fileGroup = static_cast<int>(groups.size());
        groups.emplace_back();
        groups.back().header = "file" + std::to_string(file) + ".jar";
        for (std::size_t g = 0; g < kGroups / 2; ++g) {
            ClassListGroup nested;
            nested.header = "BOOT-INF/lib/library" + std::to_string(g) + ".jar";
            nested.prefix = nested.header + "!/";
            nested.parent = fileGroup;
            const std::size_t slice = names.size() / kGroups, first = (file * kGroups / 2 + g) * slice;
            for (std::size_t i = first; i < first + slice; ++i) {
                nested.names.push_back(names[i]);
                nested.refs.push_back(ListedClassRef{file, i});
            }
            groups.push_back(std::move(nested));
        }
    }
    return groups;
}

void BM_ClassListFillGrouped(benchmark::State& state)
{
    const std::vector<ClassListGroup> groups = groupedNames();
    CJClassList list;
    list.resize(350, 700);
    list.show();
    QApplication::processEvents();
    for (auto _ : state) {
        list.DeleteAllItems();
        list.setGroups(groups);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_ClassListFillGrouped)->Unit(benchmark::kMillisecond);

void BM_ClassListKeystrokeGrouped(benchmark::State& state)
{
    CJClassList list;
    list.resize(350, 700);
    list.show();
    list.setGroups(groupedNames());
    list.setCurrentRow(kNames / 2);
    QApplication::processEvents();
    const std::string pattern = kPatterns[state.range(0)];
    bool filtered = false;
    for (auto _ : state) {
        filtered = !filtered;
        list.setFilter(filtered ? pattern : std::string());
        QApplication::processEvents();
    }
    state.SetLabel(pattern + " and back");
}
BENCHMARK(BM_ClassListKeystrokeGrouped)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
#endif

} // namespace

int main(int argc, char** argv)
{
#ifdef QUILLON_BENCH_WIDGETS
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
