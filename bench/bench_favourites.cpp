// The favourites rebuilt from a change check's answer: 1,000 links in 10 own groups, 100 of
// them watched with 100 changes each, read for a user who is not an administrator (every
// change passes the permission test), then shown (goal: within 2x of the baseline, the
// answer's reading counted in the rebuild). The baseline adds a tree of the same shape and
// texts to a bare tree widget and expands it: what any view of these rows must do, without
// reading or checking an answer. The ratio prints last.
#include "client/favourites/srcFavouriteProc.h"
#include "client/session/srcClientConfig.h"
#include "foundation/CmdPacket.h"
#include "platform/ui/TaskIcons.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

// The three counts multiply: 1000 / 10 watched links with 100 changes each make 10,000 change
// rows. With one root, 10 groups and 1,000 links, the bare tree comes to 11,011 rows.
constexpr int Groups = 10;
constexpr int Links = 1000;
constexpr int WatchedEvery = 10;
constexpr int ChangesPerLink = 100;
constexpr int32_t UserNo = 8;
constexpr const char* ReadInherit = "000000000000000000100010";

// One sample in seconds for each timed pass, under "rebuild" or "bare". The benchmarks append to
// it and main reads it once they have run.
std::map<std::string, std::vector<double>> seconds;

// Takes a copy, so the sort leaves the caller's samples in their order. Five samples give the one
// at index 2; an even count gives the upper of the two middle ones. Empty input gives 0, which
// main takes as "not measured".
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs write on a fresh record and returns its bytes by value. Nested records are built from the
// inside out this way: the inner bytes go into a MemoryStream, which the outer record then writes
// as one field.
std::string Record(const std::function<void(TStreamData&)>& write) {
    TStreamData record;
    write(record);
    return record.Stream().Bytes();
}

// The bytes are built on the first call and kept, so the benchmarks read the same answer. The
// rebuild benchmark calls this before its loop, which keeps the building out of its samples.
const std::string& AnswerBytes() {
    static const std::string bytes = [] {
        const std::string permit = Record([](TStreamData& r) {
            r.WriteIntegerByName(1, "PRJ_CNT");
            plat::MemoryStream project(Record([](TStreamData& p) {
                p.WriteIntegerByName(1, "PRJNO");
                p.WriteIntegerByName(Links, "USER_CNT");
                for (int i = 0; i < Links; ++i) {
                    // Task numbers 1000 to 1999 are the same as the links' TaskNo below, so there
                    // is one permission entry for each link. Change one numbering and the other
                    // must follow.
                    p.WriteInteger(1000 + i);
                    p.WriteInteger(UserNo);
                    p.WriteByte(1);
                    p.WriteString(ReadInherit);
                }
            }));
            r.WriteStream(project);
        });
        const std::string own = Record([](TStreamData& r) {
            r.WriteIntegerByName(Groups, "GRP_CNT");
            for (int g = 0; g < Groups; ++g) {
                // Group numbers start at 1, as the GroupNo of the links expects.
                r.WriteInteger(g + 1);
                r.WriteString("Group " + std::to_string(g));
            }
            r.WriteIntegerByName(Links, "FAV_CNT");
            for (int i = 0; i < Links; ++i) {
                TFavouriteLink link;
                link.LinkNo = i + 1;
                // Deals the links out in turn, 100 to a group: i = 13 goes to group 4, with TaskNo
                // 1013 and NoPath "0|1013|".
                link.GroupNo = i % Groups + 1;
                link.MainPrjNo = 1;
                link.PrjNo = 1;
                link.TaskNo = 1000 + i;
                link.Kind = fkContainer;
                link.Name = "Container " + std::to_string(i);
                link.Hierarchy = "Apollo\\" + link.Name + "\\";
                link.NoPath = "0|" + std::to_string(link.TaskNo) + "|";
                // Watched links are those with i = 0, 10, 20 and so on. As Groups is also 10, they
                // all fall into group 1, which holds the 10,000 changes while the other groups
                // hold none. The bare tree has the same lopsided shape, so keep the two in step.
                link.NoticeChanges = i % WatchedEvery == 0;
                link.NoticeSubChanges = link.NoticeChanges;
                plat::MemoryStream linkRecord(
                    Record([&](TStreamData& l) { link.WriteToStream(l); }));
                r.WriteStream(linkRecord);
                // A change list follows its link only when the flag is set; an unwatched link is
                // followed directly by the next link.
                if (!link.NoticeChanges) {
                    continue;
                }
                plat::MemoryStream changes(Record([&](TStreamData& c) {
                    c.WriteIntegerByName(ChangesPerLink, "CHG_CNT");
                    for (int k = 0; k < ChangesPerLink; ++k) {
                        c.WriteInteger(1);
                        // Unique over the whole answer, because each link has a block of 100
                        // numbers: i = 10, k = 5 gives 101005.
                        c.WriteInteger(100000 + i * ChangesPerLink + k);
                        c.WriteString("Sub " + std::to_string(k));
                        c.WriteLongString(link.Hierarchy + "Sub " + std::to_string(k) + "\\");
                        c.WriteLongString(link.NoPath + std::to_string(100000 + k) + "|");
                        // Steps of 1/24 set the changes an hour apart. The last, k = 99, is
                        // 46004.125, still before the NOW of 46050 written below.
                        c.WriteDateTime(46000.0 + k / 24.0);
                        c.WriteInteger(0);
                        c.WriteBool(false);
                    }
                }));
                r.WriteStream(changes);
            }
        });
        return Record([&](TStreamData& r) {
            r.WriteBoolByName(false, "RES");
            r.WriteDateTimeByName(46050.0, "NOW");
            plat::MemoryStream p(permit);
            r.WriteStreamByName(p, "PERMIT");
            // The public part has a group count of zero, so the rows come from the user's own
            // favourites alone.
            plat::MemoryStream empty(
                Record([](TStreamData& e) { e.WriteIntegerByName(0, "GRP_CNT"); }));
            r.WriteStreamByName(empty, "PUB");
            plat::MemoryStream m(own);
            r.WriteStreamByName(m, "MY");
        });
    }();
    return bytes;
}

// The window the favourites code is given here. Its answers are fixed: nothing is sent, no alert
// or detail view exists and message boxes return 0 at once, so no dialog can stop the run or add
// to its time.
class NoWindow : public TFavouriteWindow {
public:
    const TLoginIdentity& Login() const override { return login_; }
    bool SendOnMain(TCmdPacket&) override { return false; }
    TAlertMsg* Alert(const void*, const QString&, const QString&, TAlertClickHandler) override {
        return nullptr;
    }
    void RestoreFromTray() override { }
    void ShowConsoleTab(int) override { }
    void ShowCoordinateTab(int) override { }
    int MessageBox(const QString&, const QString&, unsigned) override { return 0; }
    int DetailViewCount() const override { return 0; }
    TDetailView* GetDetailView(int) const override { return nullptr; }
    void ShowDetailView(TDetailView*) override { }
    TDetailView* OpenProjectDetail(int32_t, int32_t) override { return nullptr; }
    bool LastOpenCancelled() const override { return false; }
    bool GoToAddress(const std::string&, bool) override { return false; }
    TMyModalParentForm* DialogParent() override { return nullptr; }
    TFavouriteDropSource DropSource(const QObject*) override { return {}; }
    void BringToFront() override { }

private:
    // The same UserNo stands in each permission entry of the answer, so the entries apply to this
    // login.
    TLoginIdentity login_ { UserNo, false, {} };
};

// The views are shown at a fixed size, so that layout and painting have real work to do. Both tree
// benchmarks use this struct and so start from the same widgets.
struct Views {
    Views() {
        for (QTreeWidget* view : { &tree, &history, &myTasks }) {
            view->resize(380, 700);
            view->show();
        }
    }
    QTreeWidget tree;
    QTreeWidget history;
    QTreeWidget myTasks;
};

void BM_FavouritesRebuild(benchmark::State& state) {
    Views views;
    const plat::ImageList icons = plat::MakeTaskIconList();
    TClientConfig config;
    config.FavouriteAlert = false;
    NoWindow window;
    // Declared after the views, icons, window and config it is built from: locals are destroyed in
    // reverse order, so proc goes first.
    TFavouriteProc proc({ &views.tree, &views.history, &views.myTasks, &icons }, window, config);
    const std::string& bytes = AnswerBytes();
    for (auto _ : state) {
        // The packet is new for each pass and filled before the clock starts, so copying the
        // answer's bytes is not in the sample.
        TCmdPacket packet(3, 11);
        packet.GetParams().Stream().SetBytes(bytes);
        const auto start = std::chrono::steady_clock::now();
        proc.HandleChangeCheckReply(packet);
        // Runs the events left pending by the rebuild, layout and painting among them, while the
        // clock still runs. The bare tree does the same.
        QApplication::processEvents();
        seconds["rebuild"].push_back(Since(start));
    }
    int changes = 0;
    for (QTreeWidgetItemIterator it(&views.tree); *it; ++it) {
        // The cast is unchecked: it holds only while each row of this tree is a TFavouriteItem.
        // With no change dropped the counter is 10,000; a lower one means the timing covers less
        // work than the baseline.
        changes += static_cast<TFavouriteItem*>(*it)->Level() == flChange;
    }
    state.counters["changes"] = changes;
}

// The reading and the permission test alone.
void BM_ReadAnswer(benchmark::State& state) {
    const TLoginIdentity login { UserNo, false, {} };
    for (auto _ : state) {
        // A new stream for each pass, because reading moves the position forward.
        plat::MemoryStream stream(AnswerBytes());
        TStreamData record(stream);
        TChangeCheckReply reply;
        ReadChangeCheckReply(record, login, reply);
        benchmark::DoNotOptimize(reply.Own.Links.size());
    }
}

void BM_BareTreeBaseline(benchmark::State& state) {
    Views views;
    const QIcon icon = plat::MakeTaskIconList().Icon(0);
    for (auto _ : state) {
        // The rebuild frees the tree it replaces: so does this.
        const auto start = std::chrono::steady_clock::now();
        views.tree.clear();
        auto* root = new QTreeWidgetItem(QStringList { "My Project Favourites" });
        views.tree.addTopLevelItem(root);
        std::vector<QTreeWidgetItem*> groups;
        for (int g = 0; g < Groups; ++g) {
            groups.push_back(
                new QTreeWidgetItem(root, QStringList { "Group " + QString::number(g) }));
        }
        for (int i = 0; i < Links; ++i) {
            auto* link = new QTreeWidgetItem(
                groups[size_t(i % Groups)], QStringList { "Container " + QString::number(i) });
            link->setIcon(0, icon);
            if (i % WatchedEvery != 0) {
                continue;
            }
            // The changes are made without a parent and added in one call, so the tree is told of
            // one insertion for each watched link, not of 100.
            QList<QTreeWidgetItem*> changes;
            for (int k = 0; k < ChangesPerLink; ++k) {
                auto* change
                    = new QTreeWidgetItem(QStringList { "[Mon 09:00] Sub " + QString::number(k) });
                change->setIcon(0, icon);
                changes.append(change);
            }
            link->addChildren(changes);
        }
        // Expanded only after filling, so that the view lays the rows out once.
        views.tree.expandAll();
        QApplication::processEvents();
        seconds["bare"].push_back(Since(start));
    }
}

} // namespace

// With one iteration and five repetitions, each sample comes from a new call with new widgets, and
// the median is taken over five.
BENCHMARK(BM_FavouritesRebuild)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseRealTime();
BENCHMARK(BM_ReadAnswer)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseRealTime();
BENCHMARK(BM_BareTreeBaseline)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseRealTime();

int main(int argc, char** argv) {
    // The final 0 keeps a platform already set in the environment. It must come before
    // QApplication, which reads the variable when it is constructed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    const double rebuild = Median(seconds["rebuild"]);
    const double bare = Median(seconds["bare"]);
    // A benchmark left out by a filter has no samples and a median of 0, so the ratio is not
    // printed and nothing is divided by zero.
    if (rebuild > 0 && bare > 0) {
        std::printf("rebuild / bare tree: %.2fx (goal <= 2x), medians\n", rebuild / bare);
    }
    return 0;
}
