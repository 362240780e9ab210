// A presence push (3,2) through the messaging controllers, as the main window hands it on: the
// user tree, the contact and its group, and the open conversations' pictures. A large
// organisation (10,000 users, 10,000 contacts in 100 groups, five conversations open)
// against a tree of 100 contacts, both with the same mix of pushes; goal: the 99th percentile
// at most 1 ms and at most 1.5x the small tree's. Offscreen, the contact tree shown. Each push
// is timed by the clock and by the thread's own processor time, which a machine busy with
// other work leaves alone.
#include "client/messaging/srcChat.h"
#include "client/messaging/srcMessagingControllers.h"
#include "client/session/MessengerTreeBuddy.h"
#include "client/session/MessengerTreeView.h"
#include "client/session/srcClientConfig.h"
#include "foundation/MessengerTree.h"
#include "foundation/srcConfFile.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int Groups = 100;
constexpr int Conversations = 5;
constexpr int Pushes = 4000;

// The 99th percentile of each size's pushes, in microseconds, of every repetition: by the
// clock, by the thread's processor time.
std::map<int64_t, std::vector<double>> p99;
std::map<int64_t, std::vector<double>> p99Cpu;

double ThreadMicros() {
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

double Percentile99(std::vector<double>& values) {
    std::sort(values.begin(), values.end());
    return values[values.size() * 99 / 100];
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The user of a contact's presence as the organisation starts.
uint8_t StartPresence(int32_t no) {
    return no % 3 == 0 ? psAvailable : psNotSignedIn;
}

// The pushes of a working day in the same proportions for every size of tree, so that two
// sizes differ in the tree alone: a quarter sign-ins and a quarter sign-outs (each changes a
// group's count and caption, the dearest pushes), half switches of somebody online between
// available and away. Without it a large tree's pushes were mostly first sign-ins and a
// small one's mostly switches.
class PushMix {
public:
    explicit PushMix(int people)
        : presence_(static_cast<size_t>(people) + 2) {
        for (int32_t no = 2; no <= people + 1; ++no) {
            of(no) = StartPresence(no);
            (of(no) == psNotSignedIn ? offline_ : online_).push_back(no);
        }
    }

    // The user and the presence of the next push.
    std::pair<int32_t, uint8_t> Next(uint32_t& seed) {
        seed = seed * 1664525 + 1013904223;
        const uint32_t kind = (seed >> 8) % 4;
        const uint32_t pick = seed >> 12;
        if (kind == 0 && !offline_.empty()) {
            const int32_t no = move(offline_, online_, pick);
            return { no, of(no) = (seed >> 20) % 2 == 0 ? psAvailable : psAway };
        }
        if (kind == 1 && online_.size() > 1) {
            const int32_t no = move(online_, offline_, pick);
            return { no, of(no) = psNotSignedIn };
        }
        const int32_t no = online_[pick % online_.size()];
        return { no, of(no) = of(no) == psAvailable ? psAway : psAvailable };
    }

private:
    uint8_t& of(int32_t no) { return presence_[static_cast<size_t>(no)]; }
    static int32_t move(std::vector<int32_t>& from, std::vector<int32_t>& to, uint32_t pick) {
        const size_t at = pick % from.size();
        const int32_t no = from[at];
        from[at] = from.back();
        from.pop_back();
        to.push_back(no);
        return no;
    }

    std::vector<uint8_t> presence_; // by user number
    std::vector<int32_t> online_;
    std::vector<int32_t> offline_;
};

struct Organisation {
    explicit Organisation(int people)
        : users(userView)
        , config(std::make_unique<TConfFiles>(dir.path().toStdString()), nullptr) {
        config.SaveMsgLog = false;
        config.MsgSnd = false;
        config.MsgAlert = false;
        // The signed-in user, then everybody else as a contact.
        std::vector<QTreeWidgetItem*> departments;
        for (int g = 0; g < Groups; ++g) {
            auto group = std::make_unique<TMessengerGroup>();
            group->Number = g + 1;
            group->Name = "Department " + std::to_string(g);
            departments.push_back(users.AddGroup(nullptr, std::move(group)));
        }
        for (int32_t no = 1; no <= people + 1; ++no) {
            auto user = std::make_unique<TMessengerUser>();
            user->Number = no;
            user->UserID = "user" + std::to_string(no);
            user->Name = "User " + std::to_string(no);
            user->Presence = StartPresence(no);
            users.AddUser(departments[static_cast<size_t>(no % Groups)], std::move(user));
        }
        config.LoginUser = users.FindUser(1);
        parts = std::make_unique<TMessagingControllers>(contactView, users, config);
        TMyBuddyTree& contacts = parts->Contacts();
        std::vector<QTreeWidgetItem*> groups;
        for (int g = 0; g < Groups; ++g) {
            auto group = std::make_unique<TMessengerGroup>();
            group->Number = 1000 + g;
            group->Name = "Contacts " + std::to_string(g);
            groups.push_back(contacts.AddGroup(nullptr, std::move(group)));
        }
        for (int32_t no = 2; no <= people + 1; ++no) {
            auto contact = std::make_unique<TMyBuddy>();
            contact->Number = no;
            contact->UserNo = no;
            contact->UserID = "user" + std::to_string(no);
            contact->GroupNo = 1000 + no % Groups;
            contact->State = bsApproved;
            contacts.AddBuddy(groups[static_cast<size_t>(no % Groups)], std::move(contact));
        }
        contacts.ExpandAll();
        contacts.Tree().sortAll();
        for (int32_t i = 0; i < Conversations; ++i) {
            auto* window = new TfrmChat(parts->Buddies());
            window->SetParticipants({ users.FindUser(1), users.FindUser(2 + i) });
        }
        contactView.resize(300, 700);
        contactView.show();
        QApplication::processEvents();
    }
    ~Organisation() { parts->CloseConversations(); }

    QTemporaryDir dir;
    QTreeWidget userView;
    QTreeWidget contactView;
    TMessengerTree users;
    TClientConfig config;
    std::unique_ptr<TMessagingControllers> parts;
};

void BM_PresencePush(benchmark::State& state) {
    const int people = static_cast<int>(state.range(0));
    Organisation org(people);
    std::vector<double> micros;
    std::vector<double> cpuMicros;
    micros.reserve(Pushes);
    cpuMicros.reserve(Pushes);
    uint32_t seed = 12345;
    PushMix mix(people);
    for (auto _ : state) {
        for (int i = 0; i < Pushes; ++i) {
            const auto [userNo, presence] = mix.Next(seed);
            const double cpuStart = ThreadMicros();
            const auto start = std::chrono::steady_clock::now();
            org.parts->ContactStatus(userNo, presence);
            const auto end = std::chrono::steady_clock::now();
            cpuMicros.push_back(ThreadMicros() - cpuStart);
            micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
            // What the push changed is painted between pushes, as it would be.
            if (i % 50 == 0) {
                QApplication::processEvents();
            }
        }
    }
    p99[people].push_back(Percentile99(micros));
    p99Cpu[people].push_back(Percentile99(cpuMicros));
    state.counters["p99_us"] = p99[people].back();
    state.counters["p99_cpu_us"] = p99Cpu[people].back();
    state.counters["median_us"] = micros[micros.size() / 2];
}
BENCHMARK(BM_PresencePush)
    ->Arg(100)
    ->Arg(10000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // With repetitions, the medians of their figures.
    if (p99.count(100) && p99.count(10000)) {
        const double large = Median(p99[10000]);
        const double small = Median(p99[100]);
        const double largeCpu = Median(p99Cpu[10000]);
        const double smallCpu = Median(p99Cpu[100]);
        std::printf("presence push, 99th percentile: %.1f us with 10,000 contacts, %.1f us with "
                    "100 (ratio %.2f; goal at most 1000 us and 1.5x)\n",
            large, small, large / small);
        std::printf("the same in the thread's processor time: %.1f us and %.1f us (ratio %.2f)\n",
            largeCpu, smallCpu, largeCpu / smallCpu);
        if (p99[10000].size() > 1) {
            std::printf("(medians of %zu repetitions)\n", p99[10000].size());
        }
    }
    return 0;
}
