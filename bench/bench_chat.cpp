// A received text into a conversation window already showing 10,000 messages against the
// same into an empty window (goal: within 2x). Offscreen; the day logs are off.
#include "client/messaging/srcBuddy.h"
#include "client/messaging/srcChat.h"
#include "client/shell/srcClientConfig.h"
#include "foundation/MessengerTree.h"
#include "foundation/MessengerTreeBuddy.h"
#include "foundation/srcConfFile.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

// Two users and a controller without a message connection.
struct Fixture {
    Fixture()
        : users(userView)
        , contacts(contactView, users)
        , config(std::make_unique<TConfFiles>(dir.path().toStdString()), nullptr)
        , buddies(contacts, users) {
        auto group = std::make_unique<TMessengerGroup>();
        QTreeWidgetItem* staff = users.AddGroup(nullptr, std::move(group));
        for (int32_t no : { 1, 2 }) {
            auto user = std::make_unique<TMessengerUser>();
            user->Number = no;
            user->UserID = no == 1 ? "alice" : "bob";
            user->Name = no == 1 ? "Alice" : "Bob";
            users.AddUser(staff, std::move(user));
        }
        config.SaveMsgLog = false;
        config.LoginUser = users.FindUser(1);
        buddies.SetChat(&config, nullptr);
    }
    QTemporaryDir dir;
    QTreeWidget userView;
    QTreeWidget contactView;
    TMessengerTree users;
    TMyBuddyTree contacts;
    TClientConfig config;
    TBuddyProc buddies;
};

void BM_TextIntoWindow(benchmark::State& state) {
    Fixture f;
    TfrmChat window(f.buddies);
    window.SetParticipants({ f.users.FindUser(1), f.users.FindUser(2) });
    const TMessengerUser* bob = f.users.FindUser(2);
    const std::string text = "see http://example.org, then reply\r\nsecond line\r\n";
    for (int64_t i = 0; i < state.range(0); ++i) {
        window.AddMessage(text, bob, window.snOtherHeader, 47000.5);
    }
    for (auto _ : state) {
        window.AddMessage(text, bob, window.snOtherHeader, 47000.5);
    }
}
BENCHMARK(BM_TextIntoWindow)->Arg(0)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
