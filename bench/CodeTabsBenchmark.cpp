// What one selection in the class tree costs the Code and Details tabs, on
// the guava class with the longest code array: the listing of that method
// alone; a selection that moves to another method (one disassembly and the
// text of the pane); a selection inside the method shown; and a selection
// of the pool's last entry, whose cost must not grow with the pool.
#include "CCodePane.hpp"
#include "CCodeTabs.hpp"
#include "ClassFileTokenTypes.hpp"
#include "ClassNodes.hpp"
#include "COpcodeTree.hpp"
#include "CodeListing.hpp"
#include "GuavaJar.hpp"
#include "ParseFromMemory.hpp"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <iostream>
#include <string>

namespace {

struct LongestCode {
    std::string entry; // empty when none was found
    RefAST tree;
    RefAST code;       // its ATTR_CODE
    std::size_t bytes = 0;
};

const LongestCode& longestCode()
{
    static const LongestCode found = [] {
        LongestCode longest;
        for (const ClassEntry& entry : guavaClasses()) {
            std::string error;
            RefAST tree = parseFromMemory(entry.bytes, error);
            if (!tree)
                continue;
            for (const RefAST& method : childrenOfType(ClassNodes(tree).methods, ClassFileTokenTypes::METHOD_INFO)) {
                const RefAST code = MemberNodes(method).code;
                const auto* bytes = byteArrayValue(childOfType(code, ClassFileTokenTypes::CODE_BYTES));
                if (bytes && bytes->size() > longest.bytes)
                    longest = {entry.name, tree, code, bytes->size()};
            }
        }
        if (longest.tree)
            std::cerr << "class: " << longest.entry << " (code of " << longest.bytes << " bytes)\n";
        return longest;
    }();
    return found;
}

// The class in a tree widget and the tabs beside it, filled once.
struct Panes {
    COpcodeTree tree;
    CCodeTabs tabs;
    QTreeWidgetItem* longestCodeItem = nullptr; // CODE_BYTES of the longest code
    QTreeWidgetItem* otherMethodItem = nullptr;  // a method's item that is not the longest's
    QTreeWidgetItem* sameMethodItem = nullptr;   // MAXSTACK beside longestCodeItem
    QTreeWidgetItem* lastPoolEntry = nullptr;
};

Panes* panes(benchmark::State& state)
{
    static Panes* shown = [] {
        const LongestCode& longest = longestCode();
        if (!longest.tree)
            return static_cast<Panes*>(nullptr);
        auto* made = new Panes;
        made->tree.ShowClass(longest.tree, "longest");
        QTreeWidgetItem* top = made->tree.topLevelItem(0);
        for (int i = 0; i < top->childCount(); ++i) {
            QTreeWidgetItem* part = top->child(i);
            if (part->text(0).startsWith(QStringLiteral("CONSTANT_POOL:")))
                made->lastPoolEntry = part->child(part->childCount() - 1);
        }
        // Items of the methods: find the one whose CODE_BYTES is the longest's.
        const QString longestLabel = QStringLiteral("CODE_BYTES:[Value Size:%1]").arg(longest.bytes);
        std::vector<QTreeWidgetItem*> pending{top};
        while (!pending.empty()) {
            QTreeWidgetItem* item = pending.back();
            pending.pop_back();
            if (item->text(0).startsWith(longestLabel) && !made->longestCodeItem) {
                made->longestCodeItem = item;
                made->sameMethodItem = item->parent()->child(0);
            }
            for (int i = 0; i < item->childCount(); ++i)
                pending.push_back(item->child(i));
        }
        // Another method with attributes (code, as a rule): its name.
        QTreeWidgetItem* longestMethod = made->longestCodeItem;
        while (longestMethod && !longestMethod->text(0).startsWith(QStringLiteral("METHOD_INFO:")))
            longestMethod = longestMethod->parent();
        for (int i = 0; longestMethod && i < longestMethod->parent()->childCount(); ++i) {
            QTreeWidgetItem* method = longestMethod->parent()->child(i);
            if (method != longestMethod && method->childCount() > 3 && method->child(3)->childCount() > 0) {
                made->otherMethodItem = method->child(1);
                break;
            }
        }
        return made;
    }();
    if (!shown || !shown->longestCodeItem || !shown->otherMethodItem)
        state.SkipWithError("guava.jar is missing or has no class with code");
    return shown;
}

void BM_CodeListingOfTheLongestCode(benchmark::State& state)
{
    const LongestCode& longest = longestCode();
    if (!longest.tree) {
        state.SkipWithError("guava.jar is missing or has no class with code");
        return;
    }
    const ConstantPoolView pool(longest.tree);
    std::size_t lines = 0;
    for (auto _ : state) {
        const CodeListing listing(longest.code, pool);
        lines = listing.lines().size();
    }
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_CodeListingOfTheLongestCode)->Unit(benchmark::kMillisecond);

// Each iteration selects two items: the longest code and `other`.
void selectAlternately(benchmark::State& state, QTreeWidgetItem* Panes::*other)
{
    Panes* shown = panes(state);
    if (!shown || !shown->longestCodeItem || !shown->otherMethodItem)
        return;
    for (auto _ : state) {
        shown->tabs.showItem(shown->tree, shown->longestCodeItem);
        shown->tabs.showItem(shown->tree, shown->*other);
    }
    state.SetItemsProcessed(2 * static_cast<std::int64_t>(state.iterations()));
}

void BM_SelectionMovingBetweenMethods(benchmark::State& state) { selectAlternately(state, &Panes::otherMethodItem); }
void BM_SelectionInsideTheMethodShown(benchmark::State& state) { selectAlternately(state, &Panes::sameMethodItem); }
BENCHMARK(BM_SelectionMovingBetweenMethods)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectionInsideTheMethodShown)->Unit(benchmark::kMicrosecond);

void BM_SelectionOfTheLastPoolEntry(benchmark::State& state)
{
    Panes* shown = panes(state);
    if (!shown || !shown->lastPoolEntry)
        return;
    for (auto _ : state)
        shown->tabs.showItem(shown->tree, shown->lastPoolEntry);
    state.counters["entries"] = shown->lastPoolEntry->parent()->childCount();
}
BENCHMARK(BM_SelectionOfTheLastPoolEntry)->Unit(benchmark::kMicrosecond);

} // namespace
