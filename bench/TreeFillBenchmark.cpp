// How long the class structure tree takes to fill with big classes of
// guava.jar: into the Qt tree widget (offscreen) and into the in-memory
// tree, which shows the cost of the projection alone; each also with the
// column of meanings, whose computing is part of the fill. Beside them the
// comparison window's two trees, filled with the widest class against
// itself (argument 0: nothing differs) and against the biggest (argument 1:
// nearly everything does).
#include "CCompareView.hpp"
#include "COpcodeTree.hpp"
#include "ClassComparison.hpp"
#include "ClassMeanings.hpp"
#include "GuavaJar.hpp"
#include "ClassTreeProjection.hpp"
#include "ParseFromMemory.hpp"
#include "InMemoryClassTree.hpp"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

struct ParsedClass {
    std::string entry;   // empty when none was found
    std::size_t bytes = 0;
    RefAST tree;
};

std::size_t nodeCount(RefAST root)
{
    InMemoryClassTree tree;
    ShowClass(tree, root, "");
    return tree.itemCount();
}

// Two classes of guava.jar, parsed once for all benchmarks: the biggest
// class file that parses (argument 0) and the class with the most tree
// items (argument 1).
const ParsedClass& chosenClass(int which)
{
    static const std::vector<ParsedClass> parsed = [] {
        ParsedClass biggest;
        ParsedClass widest;
        std::size_t widestItems = 0;
        for (const ClassEntry& entry : guavaClasses()) {
            std::string error;
            RefAST tree = parseFromMemory(entry.bytes, error);
            if (!tree)
                continue;
            if (entry.bytes.size() > biggest.bytes)
                biggest = {entry.name, entry.bytes.size(), tree};
            const std::size_t items = nodeCount(tree);
            if (items > widestItems) {
                widest = {entry.name, entry.bytes.size(), tree};
                widestItems = items;
            }
        }
        for (const ParsedClass* c : {&biggest, &widest})
            if (c->tree)
                std::cerr << "class: " << c->entry << " (" << c->bytes << " bytes)\n";
        return std::vector<ParsedClass>{biggest, widest};
    }();
    return parsed.at(static_cast<std::size_t>(which));
}

void BM_FillInMemoryTree(benchmark::State& state)
{
    const ParsedClass& parsed = chosenClass(static_cast<int>(state.range(0)));
    if (!parsed.tree) {
        state.SkipWithError("guava.jar is missing or has no class that parses");
        return;
    }
    InMemoryClassTree tree;
    for (auto _ : state)
        ShowClass(tree, parsed.tree, "biggest");
    state.counters["items"] = static_cast<double>(tree.itemCount());
}
BENCHMARK(BM_FillInMemoryTree)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FillInMemoryTreeWithMeanings(benchmark::State& state)
{
    const ParsedClass& parsed = chosenClass(static_cast<int>(state.range(0)));
    if (!parsed.tree) {
        state.SkipWithError("guava.jar is missing or has no class that parses");
        return;
    }
    InMemoryClassTree tree;
    for (auto _ : state) {
        const ClassMeanings meanings(parsed.tree);
        ShowClass(tree, parsed.tree, "biggest", &meanings);
    }
    state.counters["items"] = static_cast<double>(tree.itemCount());
}
BENCHMARK(BM_FillInMemoryTreeWithMeanings)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// `paint`: also lets the shown widget lay out and paint what was filled;
// `meanings`: with the column of meanings shown.
void fillQtTree(benchmark::State& state, bool paint, bool meanings = false)
{
    const ParsedClass& parsed = chosenClass(static_cast<int>(state.range(0)));
    if (!parsed.tree) {
        state.SkipWithError("guava.jar is missing or has no class that parses");
        return;
    }
    COpcodeTree tree;
    tree.setMeaningsShown(meanings);
    tree.resize(800, 600);
    tree.show();
    QApplication::processEvents();
    for (auto _ : state) {
        tree.ShowClass(parsed.tree, "biggest");
        if (paint)
            QApplication::processEvents();
    }
    state.counters["items"] = tree.itemCountInAllLevels();
}

void BM_FillQtTree(benchmark::State& state) { fillQtTree(state, false); }
void BM_FillQtTreeAndPaint(benchmark::State& state) { fillQtTree(state, true); }
void BM_FillQtTreeWithMeanings(benchmark::State& state) { fillQtTree(state, false, true); }
void BM_FillQtTreeWithMeaningsAndPaint(benchmark::State& state) { fillQtTree(state, true, true); }
BENCHMARK(BM_FillQtTree)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillQtTreeAndPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillQtTreeWithMeanings)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillQtTreeWithMeaningsAndPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

std::size_t rowCount(const AlignedRow& row)
{
    std::size_t count = row.children.size();
    for (const AlignedRow& child : row.children)
        count += rowCount(child);
    return count;
}

void BM_FillCompareView(benchmark::State& state)
{
    const ParsedClass& widest = chosenClass(1);
    const ParsedClass& other = chosenClass(state.range(0) == 0 ? 1 : 0);
    if (!widest.tree || !other.tree) {
        state.SkipWithError("guava.jar is missing or has no class that parses");
        return;
    }
    CCompareView view;
    view.resize(1100, 700);
    view.show();
    QApplication::processEvents();
    for (auto _ : state) {
        view.setComparison(meaningItems(widest.tree, {}), meaningItems(other.tree, {}), QString(), QString());
        QApplication::processEvents();
    }
    state.counters["rows"] = static_cast<double>(rowCount(view.rows()));
    state.counters["differences"] = static_cast<double>(view.differenceCounts().total());
}
BENCHMARK(BM_FillCompareView)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
