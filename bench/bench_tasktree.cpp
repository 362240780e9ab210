// Opening a large project: 100,000 containers six levels deep, from the project record's
// bytes to the full tree with rights, the mini-tree, the displayed tree and both views painted
// offscreen at 380 x 700. The baseline reads the same bytes into records and builds and shows
// a widget tree of the same shape.
#include "client/tasks/srcTaskRowDelegate.h"
#include "client/tasks/srcTaskTreeProc.h"
#include "client/tasks/srcTaskTreeView.h"
#include "foundation/Unit_Strm.h"
#include "platform/ui/CategoryIcons.h"
#include "platform/ui/TaskIcons.h"
#include "tests/peer/ProjectInfoGen.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QTreeWidget>

#include <cstdlib>
#include <memory>
#include <unordered_map>

namespace {

constexpr int32_t Member = 2;
constexpr const char* ReadInherit = "000000000000000000100010";

// Generated on the first call and kept for the whole run, so both benchmarks and all repetitions
// open identical bytes.
const std::string& ProjectBytes() {
    static const std::string bytes = [] {
        peer::ProjectShape shape;
        shape.depth = 6;
        shape.fanOut = 7;
        shape.maxContainers = 100000;
        shape.entriesEvery = 10;
        shape.memberNo = Member;
        shape.rootFlagEvery = 1000;
        shape.iconModes = peer::IconModes::Mixed;
        shape.classes = { "", "QA", "", "Dev" };
        peer::ProjectInfo info = peer::GenerateProject(shape);
        // The member reads the whole project; every tenth container adds an entry of its own.
        info.entries.insert(info.entries.begin(), { 0, Member, 1, ReadInherit });
        return info.Bytes();
    }();
    return bytes;
}

// Renders the widget into an image of its own size, so no window has to be shown. The caller
// resizes the view first, as that decides how many rows get painted.
QImage Paint(QWidget& view) {
    QImage image(view.size(), QImage::Format_RGB32);
    view.render(&image);
    return image;
}

void BM_TaskTree(benchmark::State& state) {
    // The icon lists are made once, outside the loop, so their cost stays out of the measured
    // time.
    const plat::ImageList icons = plat::MakeTaskIconList();
    const plat::ImageList overlays = plat::MakeOverlayIconList();
    const plat::ImageList header = plat::MakeCategoryIconList();
    TPrjSvc svc;
    TLoginIdentity login;
    // The same number the generated entries carry, so the tree is opened as the member they were
    // written for.
    login.UserNo = Member;
    int shown = 0;
    for (auto _ : state) {
        plat::MemoryStream stream(ProjectBytes());
        TStreamData record(stream);
        auto tree = std::make_unique<TTaskFullTree>();
        TTaskTreeProc::LoadProject(*tree, &svc, record, login);

        // Declared before the views, and so destroyed after them: both views hold the address of a
        // tree inside it.
        TTaskTreeProc proc;
        TTaskTreeView mini;
        TTaskTreeView displayed;
        mini.SetTaskModel(&proc.MiniTree());
        mini.SetRowDelegate(new TTaskRowDelegate(true, icons, overlays, &mini));
        displayed.SetTaskModel(&proc.DisplayedTree());
        displayed.SetRowDelegate(new TTaskRowDelegate(false, icons, overlays, &displayed));
        // The lambda holds the header list by reference, which works because the list outlives
        // every pass of the loop.
        proc.DisplayedTree().SetHeaderImageSource([&](int i) { return header.Icon(i); });
        mini.resize(380, 700);
        displayed.resize(380, 700);
        displayed.header()->resizeSection(0, 300);

        // The loaded tree moves into proc and the local pointer is empty from here on. The two
        // builds take no source tree as an argument, so the handover comes first. The views
        // already have their models, so whatever they do while the trees fill is measured too.
        proc.TakeFullTree(std::move(tree));
        proc.BuildMiniTree();
        // The call needs somewhere to put this value; nothing here reads it afterwards.
        int32_t deepest = 0;
        proc.BuildDisplayedTree(deepest);
        benchmark::DoNotOptimize(Paint(mini));
        benchmark::DoNotOptimize(Paint(displayed));
        shown = proc.FullTree().Count();
    }
    state.counters["containers"] = shown;
}

// Takes the same steps with plain parts: read the task records, make one widget item for each
// under its parent, then paint a view of the same size.
void BM_WidgetTreeBaseline(benchmark::State& state) {
    int shown = 0;
    for (auto _ : state) {
        plat::MemoryStream stream(ProjectBytes());
        TStreamData info(stream);
        std::vector<std::unique_ptr<TTaskInfo>> records;
        {
            // The inner block ends the life of the copied bytes and their reader before the
            // widgets are built; only the records go on.
            plat::MemoryStream bytes;
            info.ReadStreamByName(bytes, "TASKS");
            TStreamData tasks(bytes);
            // The count is read as an argument, so the stream already stands behind it when the
            // entries are read.
            ReadCountedEntries<TTaskInfo>(tasks, tasks.ReadIntegerByName("CNT"),
                [&](std::unique_ptr<TTaskInfo> task) { records.push_back(std::move(task)); });
        }
        QTreeWidget view;
        view.setColumnCount(2);
        view.setHeaderLabels({ QStringLiteral("Name"), QStringLiteral("Owner") });
        view.resize(380, 700);
        view.header()->resizeSection(0, 300);
        auto* root = new QTreeWidgetItem(&view, { QStringLiteral("Project") });
        // Number 0 is the project itself, so a task whose ParentNo is 0 hangs directly under the
        // root item.
        std::unordered_map<int32_t, QTreeWidgetItem*> items { { 0, root } };
        for (const auto& task : records) {
            // at() throws for an unknown number, so a parent has to come before its children in
            // the records. The item belongs to its parent item, and through the root to the view.
            auto* item = new QTreeWidgetItem(items.at(task->ParentNo),
                { QString::fromLatin1(task->GetCaptionWithVersion()),
                    QString::fromLatin1(task->OwnerID) });
            items.emplace(task->No, item);
        }
        // Only the root is opened, so the painted rows are the project and its first level.
        root->setExpanded(true);
        benchmark::DoNotOptimize(Paint(view));
        // Includes the root entry: 100 records would show as 101.
        shown = static_cast<int>(items.size());
    }
    state.counters["containers"] = shown;
}

} // namespace

// Each repetition opens the project once, and the five are reported with their mean, median and
// deviation. Wall time is used, so waiting counts as well.
BENCHMARK(BM_TaskTree)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_WidgetTreeBaseline)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseRealTime();

int main(int argc, char** argv) {
    // The 0 keeps a platform already set in the environment. This has to come before the
    // QApplication, which picks its platform when constructed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Widgets need a living QApplication, so it is made before any benchmark runs. It also takes
    // Qt's own options out of argv before the benchmark library parses the rest.
    QApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
