// Rebuilding the coordination view's displayed tree (offscreen) for 5,000 containers: 5 teams
// of 10 members with 100 each, "Rows" 100, every team selected, without and with an active
// quick filter; against adding the same team, member and container nodes to the displayed
// tree without filters (goal: at most 0.2 s and 2x). The ratios print last.
#include "client/session/srcClientConfig.h"
#include "client/tasks/srcCoordinateCtrl.h"
#include "client/tasks/srcCoordinateProcess.h"
#include "client/tasks/srcSearchPrjOption.h"
#include "client/tasks/srcTaskTreeView.h"
#include "foundation/srcConfFile.h"
#include "tests/client/RecordingDetailRoles.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSpinBox>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

std::map<std::string, std::vector<double>> seconds;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void MakeTeams() {
    Teams = std::make_unique<TTeams>();
    for (int t = 0; t < 5; ++t) {
        auto team = std::make_unique<TTeam>();
        team->TeamNo = t + 1;
        team->TeamName = "Team " + std::to_string(t + 1);
        for (int m = 0; m < 10; ++m) {
            auto member = std::make_unique<TTeamMember>();
            member->TeamNo = t + 1;
            member->UserNo = 100 * t + m;
            for (int i = 0; i < 100; ++i) {
                auto task = std::make_unique<TTeamTask>();
                task->No = i + 1;
                task->PrjNo = 1 + i % 7;
                task->Name = "Container " + std::to_string(i + 1);
                task->Status = static_cast<uint8_t>(i % 5);
                member->AddTask(std::move(task));
            }
            team->AddMember(std::move(member));
        }
        Teams->AddTeam(std::move(team));
    }
}

// A shown view over fresh teams, every team selected. A view empties the members' lists
// when it goes, so each benchmark makes them anew.
struct ShownView {
    ShownView() {
        MakeTeams();
        detail.window = &host;
        view.SetDetailWindow(&detail);
        view.resize(400, 700);
        view.show();
        view.speTeamTask->setValue(100);
        view.Process().BuildTeamTree();
        QApplication::processEvents();
    }
    QWidget host;
    RecordingDetailRoles detail;
    TfrmCoordinateCtrl view;
};

void Rebuild(benchmark::State& state, bool filtered, const char* key) {
    ShownView shown;
    TSearchPrjOption& option = shown.view.Process().SearchOption();
    option.Reset();
    if (filtered) {
        option.TaskOption.Keywords = { "container 1" };
        option.Evaluate();
    }
    // One untimed pass: the first allocations and layouts of the run land there.
    shown.view.Process().RebuildDisplay();
    QApplication::processEvents();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        shown.view.Process().RebuildDisplay();
        QApplication::processEvents();
        seconds[key].push_back(timer.nsecsElapsed() / 1e9);
    }
}

void BM_Rebuild(benchmark::State& state) {
    Rebuild(state, false, "rebuild");
}
void BM_RebuildFiltered(benchmark::State& state) {
    Rebuild(state, true, "filtered");
}

void BM_PlainNodes(benchmark::State& state) {
    ShownView shown;
    TTaskTreeModel& model = shown.view.TaskModel();
    bool warm = false;
    for (auto _ : state) {
        if (!warm) {
            state.PauseTiming();
        }
        QElapsedTimer timer;
        timer.start();
        model.BeginUpdate();
        TTaskViewTree& tree = model.EditTree();
        tree.Clear();
        for (int t = 0; t < Teams->GetTeamCount(); ++t) {
            TTeam* team = Teams->GetTeam(t);
            TTaskViewNode* teamNode = tree.Add(nullptr, false);
            teamNode->Item = team;
            teamNode->Expanded = true;
            for (int m = 0; m < team->GetMemberCount(); ++m) {
                TTeamMember* member = team->GetMember(m);
                TTaskViewNode* memberNode = tree.Add(teamNode, false);
                memberNode->Item = member;
                memberNode->Expanded = true;
                for (int i = 0; i < member->GetTaskCount(); ++i) {
                    tree.Add(memberNode, false)->Item = member->GetTask(i);
                }
            }
        }
        model.EndUpdate();
        QApplication::processEvents();
        if (warm) {
            seconds["plain"].push_back(timer.nsecsElapsed() / 1e9);
        } else {
            warm = true;
            state.ResumeTiming();
        }
    }
}

BENCHMARK(BM_Rebuild)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RebuildFiltered)->Unit(benchmark::kMillisecond)->Iterations(5);
// The first pass warms up and is not counted.
BENCHMARK(BM_PlainNodes)->Unit(benchmark::kMillisecond)->Iterations(6);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QTemporaryDir folder;
    ClientConfig = std::make_unique<TClientConfig>(
        std::make_unique<TConfFiles>(QDir(folder.path()).filesystemPath().string()), nullptr);
    ClientConfig->CanChangeOwners = true;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double rebuild = Median(seconds["rebuild"]);
    const double filtered = Median(seconds["filtered"]);
    const double plain = Median(seconds["plain"]);
    if (rebuild > 0 && plain > 0) {
        std::printf("rebuild 5,000 containers: %.1f ms, filtered %.1f ms (goal <= 200 ms), "
                    "median of 5\n",
            rebuild * 1000, filtered * 1000);
        std::printf("rebuild / plain nodes: %.2fx, filtered / plain: %.2fx (goal <= 2x)\n",
            rebuild / plain, filtered / plain);
    }
    Teams.reset();
    ClientConfig.reset();
    return 0;
}
