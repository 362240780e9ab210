// The Gantt tab at work: one full paint of a 1280 x 800 chart area showing bars of a tree of
// 100 or 10,000 containers (the screen shows as many rows either way, so the times should be
// close), and the line-up of 1,000 or 10,000 selected bars with group twins and 100 blocks,
// warm and as a single click finds the cache.
#include "client/detail/srcGantt.h"
#include "client/detail/srcGanttFrame.h"
#include "platform/ui/GanttChart.h"
#include "tests/client/GanttFixtures.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using gantttest::GanttSetup;

// Containers of every type over a quarter, the first 40 days on screen.
std::unique_ptr<GanttSetup> MakeChart(int containers) {
    auto s = std::make_unique<GanttSetup>();
    for (int i = 0; i < containers; ++i) {
        const int from = 1 + (i * 7) % 80;
        const uint8_t type = i % 10 == 3 ? dkPoint : i % 10 == 7 ? dkPeriodBlock : dkPeriod;
        TTaskBase& t = s->host.tree.Add(i % 4 == 0 ? 0 : 1, i + 1, type, from, from + i % 9);
        t.Name = "Container " + std::to_string(i + 1);
        t.UseActual = i % 5 == 0;
        t.ActualEndDate = gantttest::Day(from + 3);
    }
    s->frame.resize(1280 + s->frame.pnlGantEdit->sizeHint().width() + 60, 850);
    s->frame.show();
    s->process.Rebuild();
    s->frame.phGant->SetVisibleRange(gantttest::Day(1), gantttest::Day(41));
    QApplication::processEvents();
    return s;
}

void BM_GanttPaint(benchmark::State& state) {
    auto s = MakeChart(static_cast<int>(state.range(0)));
    QWidget* area = s->frame.phGant->Area();
    QImage image(area->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        area->render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["width"] = area->width();
    state.counters["height"] = area->height();
}

// Bars, each a group's container every tenth with its twin under another member, then 100
// blocks; all selected but the twins.
std::unique_ptr<GanttSetup> MakeLineUp(int bars) {
    auto s = std::make_unique<GanttSetup>();
    s->host.coordination = true;
    for (int i = 0; i < bars; ++i) {
        TTaskBase& bar = s->host.tree.Add(1, i + 1, dkPeriod, 1 + i % 20, 3 + i % 20, i % 3 != 0);
        s->host.tree.Select(bar);
        if (i % 10 == 0) {
            // A group's container, shown once more under another member.
            bar.OwnerIsGroup = true;
            s->host.tree.Add(1, i + 1, dkPeriod, 1 + i % 20, 3 + i % 20).OwnerIsGroup = true;
        }
    }
    for (int b = 0; b < 100; ++b) {
        s->host.tree.Select(s->host.tree.Add(1, bars + b + 1, dkPeriodBlock, 10 * b, 10 * b + 2));
    }
    s->host.tree.current = s->host.tree.nodes.front()->task.get();
    s->process.Rebuild();
    s->process.Activate();
    return s;
}

void BM_GanttLineUp(benchmark::State& state) {
    auto s = MakeLineUp(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        s->process.LineUp(true);
    }
    state.counters["bars"] = static_cast<double>(state.range(0));
}

// A line-up is one click: the window has done other work since, so the records are not in
// the core's cache as they are when the same list is lined up thousands of times in a row.
// Memory larger than the core's cache is walked before each run.
void BM_GanttLineUpCold(benchmark::State& state) {
    auto s = MakeLineUp(static_cast<int>(state.range(0)));
    std::vector<char> other(16 << 20);
    for (auto _ : state) {
        state.PauseTiming();
        for (size_t k = 0; k < other.size(); k += 64) {
            ++other[k];
        }
        benchmark::DoNotOptimize(other.data());
        state.ResumeTiming();
        s->process.LineUp(true);
    }
    state.counters["bars"] = static_cast<double>(state.range(0));
}

} // namespace

BENCHMARK(BM_GanttPaint)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GanttLineUp)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GanttLineUpCold)->Arg(1000)->Arg(10000)->Iterations(300)->Unit(
    benchmark::kMillisecond);

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
