// Filling the Projects page with 10,000 rows from read records (offscreen), against adding
// 10,000 plain captioned rows to the same kind of list (goal: at most 10 ms and 1.5x). The
// page widens its Name column to the longest name, so the plain rows get their column fitted
// the way Qt fits one (resizeColumnToContents): the least a list that shows every name whole
// does, and so the fair floor. The ratio prints last.
#include "client/session/srcClientConfig.h"
#include "client/tasks/srcPrjList.h"
#include "foundation/srcClientSock.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/TaskIcons.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 10000;
std::map<std::string, std::vector<double>> seconds;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

TProjectListReply Reply() {
    TProjectListReply reply;
    reply.Total = kRows;
    for (int i = 0; i < kRows; ++i) {
        auto item = std::make_unique<TPrjListItem>();
        item->PrjNo = i + 1;
        item->MainPrjNo = i % 5 == 0 ? i + 1 : (i / 5) * 5 + 1;
        item->Name = "Project " + std::to_string(i + 1);
        item->Enabled = i % 7 != 0;
        item->StatusIconMode = true;
        item->Status = static_cast<uint8_t>(i % 28);
        reply.Items.push_back(std::move(item));
    }
    return reply;
}

void BM_FillRows(benchmark::State& state) {
    const plat::ImageList images = plat::MakeTaskIconList();
    TSockClient main("127.0.0.1", 1);
    for (auto _ : state) {
        state.PauseTiming();
        QTreeWidget list;
        list.setColumnCount(2);
        list.resize(400, 600);
        list.show();
        TProjectsPageControls controls;
        controls.lvPrjList = &list;
        controls.Images = &images;
        TPrjList prjList(controls, main);
        TProjectListReply reply = Reply();
        QApplication::processEvents();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        prjList.FillRows(reply);
        // A long page goes in a slice a turn of the loop.
        while (list.topLevelItemCount() < kRows) {
            QApplication::processEvents();
        }
        QApplication::processEvents();
        seconds["fill"].push_back(timer.nsecsElapsed() / 1e9);
    }
}

void BM_PlainRows(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        QTreeWidget list;
        list.setColumnCount(2);
        list.resize(400, 600);
        list.show();
        QApplication::processEvents();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        QList<QTreeWidgetItem*> rows;
        for (int i = 0; i < kRows; ++i) {
            auto* row = new QTreeWidgetItem;
            row->setText(0, QStringLiteral("Project %1").arg(i + 1));
            row->setText(1, QStringLiteral("Enabled"));
            rows.push_back(row);
        }
        list.addTopLevelItems(rows);
        list.resizeColumnToContents(0);
        QApplication::processEvents();
        seconds["plain"].push_back(timer.nsecsElapsed() / 1e9);
    }
}

BENCHMARK(BM_FillRows)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlainRows)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double fill = Median(seconds["fill"]);
    const double plain = Median(seconds["plain"]);
    if (fill > 0 && plain > 0) {
        std::printf("fill 10,000 rows: %.1f ms (goal <= 10 ms), median of 5\n", fill * 1000);
        std::printf("fill / plain rows: %.2fx (goal <= 1.5x)\n", fill / plain);
    }
    return 0;
}
