// The hex pane with the largest class the loader accepts (16 MiB): how long
// one paint of the rows in view takes at the top, the middle and the end,
// and one step of scrolling by a page. Painting only the rows in view keeps
// these the same whatever the size.
#include "CHexPane.hpp"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>

#include <memory>
#include <vector>

namespace {

constexpr std::size_t kLargestClassBytes = 16u << 20;

CHexPane& largestClassPane()
{
    static CHexPane* pane = [] {
        auto bytes = std::make_shared<std::vector<unsigned char>>(kLargestClassBytes);
        for (std::size_t i = 0; i < bytes->size(); ++i)
            (*bytes)[i] = static_cast<unsigned char>(i * 131);
        auto* shown = new CHexPane;
        shown->resize(700, 600);
        shown->show();
        shown->setBytes(bytes);
        shown->setHighlight({100, 5000});
        QApplication::processEvents();
        return shown;
    }();
    return *pane;
}

// Argument: where the view stands, in per cent of the bytes.
void BM_HexPanePaint(benchmark::State& state)
{
    CHexPane& pane = largestClassPane();
    pane.setCursorOffset(kLargestClassBytes / 100 * static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        pane.viewport()->repaint();
    state.counters["rows"] = static_cast<double>(pane.visibleRowCount());
}
BENCHMARK(BM_HexPanePaint)->Arg(0)->Arg(50)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_HexPaneScrollAPage(benchmark::State& state)
{
    CHexPane& pane = largestClassPane();
    QScrollBar* bar = pane.verticalScrollBar();
    bar->setValue(0);
    for (auto _ : state) {
        bar->setValue(bar->value() + bar->pageStep() < bar->maximum() ? bar->value() + bar->pageStep() : 0);
        pane.viewport()->repaint();
    }
}
BENCHMARK(BM_HexPaneScrollAPage)->Unit(benchmark::kMicrosecond);

} // namespace
