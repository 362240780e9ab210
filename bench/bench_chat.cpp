// A received text into a conversation window already showing 10,000 messages against the
// same into an empty window (goal: within 2x), and 1,000 texts a second for 10 s from
// alice to bob through the test message server over loopback: the longest pause of a 10 ms
// GUI heartbeat at bob's (bound: 100 ms), and every text shown and logged in order. Alice's
// texts go out from a thread of their own, as the server would send them, so that the GUI
// thread does only bob's work. Offscreen; the day logs are off in the first.
#include "client/messaging/srcBuddy.h"
#include "client/messaging/srcChat.h"
#include "client/messaging/srcChatHost.h"
#include "client/messaging/srcMsgQueueItem.h"
#include "client/session/MessengerTreeBuddy.h"
#include "client/session/MessengerTreeView.h"
#include "client/session/srcClientConfig.h"
#include "foundation/CmdPacket.h"
#include "foundation/Packet.h"
#include "foundation/srcClientSock.h"
#include "foundation/srcConfFile.h"
#include "platform/core/DateTime.h"
#include "platform/ui/RichViewControl.h"
#include "tests/peer/MessageServer.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTimer>

#include <QApplication>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

namespace {

// Two users and a controller without a message connection.
struct Fixture {
    explicit Fixture(int32_t me = 1)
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
            user->Presence = 3;
            users.AddUser(staff, std::move(user));
        }
        config.SaveMsgLog = false;
        config.MsgSnd = false;
        config.MsgAlert = false;
        config.LoginUser = users.FindUser(me);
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

// The main connection the texts are stamped from.
class Host : public TChatHost {
public:
    TSockClient* MainConnection() const override { return main.get(); }
    TAlertMsg* Alert(const void*, const QString&, const QString&, TAlertClickHandler) override {
        return nullptr;
    }
    void DetachAlerts(const void*) override { }
    void GoToAddress(const std::string&) override { }
    bool Confirm(const QString&, const QString&) override { return true; }
    void ErrorBox(const QString&, const QString&) override { }
    std::unique_ptr<TSockClient> main;
};

double worstGapMs = -1;
bool inOrder = false;

void BM_LoopbackBurst(benchmark::State& state) {
    peer::MessageServer server;
    Fixture alice(1);
    Fixture bob(2);
    Host aliceHost;
    Host bobHost;
    for (auto* side : { &alice, &bob }) {
        Host& host = side == &alice ? aliceHost : bobHost;
        host.main = std::make_unique<TSockClient>(server.Host(), server.Port());
        host.main->UserNo = side == &alice ? 1 : 2;
        host.main->UserID = side == &alice ? "alice" : "bob";
        host.main->Connect(2000);
        side->config.SaveMsgLog = true;
        side->config.MsgLogPath = side->dir.path().toStdString() + "/logs";
        side->buddies.SetChat(&side->config, &host);
        side->buddies.SetMessageServer(server.Host(), server.Port());
    }
    bob.buddies.ConnectMessageServer();
    server.WaitUser(2);
    const int total = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // Alice's window says who takes part and who receives, as her sends would.
        TfrmChat* window
            = alice.buddies.OpenConversation({ alice.users.FindUser(1), alice.users.FindUser(2) });
        TMsgQueueItem addressed;
        window->Participants().FillQueueItem(addressed, cmtText);
        const std::vector<int32_t> participants = addressed.Participants();
        const std::vector<int32_t> recipients = addressed.Recipients();
        QElapsedTimer gap;
        gap.start();
        qint64 worst = 0;
        QTimer heartbeat;
        QObject::connect(&heartbeat, &QTimer::timeout, [&] { worst = std::max(worst, gap.restart()); });
        heartbeat.start(10);
        QElapsedTimer clock;
        clock.start();
        std::atomic<bool> sentAll { false };
        std::atomic<bool> stopSender { false };
        std::thread sender([&] {
            TSockClient connection(server.Host(), server.Port());
            connection.CopyConnection(*aliceHost.main);
            if (!connection.Connect(2000)) {
                return;
            }
            TCmdPacket hello(3, 23);
            if (connection.SendPacket(hello) != trOk || connection.ReceivePacket(hello) != trOk) {
                return;
            }
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < total; ++i) {
                // 1,000 a second: each text in its own millisecond.
                std::this_thread::sleep_until(start + std::chrono::milliseconds(i));
                TMsgQueueItem item;
                for (const int32_t no : participants) {
                    item.AddParticipant(no);
                }
                for (const int32_t no : recipients) {
                    item.AddRecipient(no);
                }
                item.MsgType = cmtText;
                item.Data->WriteLongString("text " + std::to_string(i) + "\r\n");
                TCmdPacket packet(ChatMainCmd, cmtText);
                item.SaveToStream(packet.GetParams());
                if (connection.SendPacket(packet) != trOk) {
                    return;
                }
            }
            sentAll = true;
            // Open until bob has them all: a close may drop what the server still relays.
            while (!stopSender.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        // The window's own count: reading the whole conversation back on every turn would be
        // work of the thread measured.
        auto arrived = [&] {
            const auto& windows = bob.buddies.Conversations();
            return !windows.empty() && windows.front()->MessageCount() >= total;
        };
        while (!arrived() && clock.elapsed() < total + 30000) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        auto shown = [&] {
            const auto& windows = bob.buddies.Conversations();
            return !windows.empty()
                && windows.front()->rvConv->toPlainText().contains(QStringLiteral("text %1").arg(total - 1));
        };
        heartbeat.stop();
        stopSender = true;
        sender.join();
        worstGapMs = static_cast<double>(worst);
        // Shown and logged in order: each text after the one before.
        const QString text = shown() ? bob.buddies.Conversations().front()->rvConv->toPlainText() : QString();
        std::string day;
        {
            const plat::DateTimeParts p = plat::DecodeDateTime(plat::Now());
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", p.year, p.month, p.day);
            day = buffer;
        }
        std::ifstream file(bob.config.MsgLogPath + "/" + day + "_[bob,alice].log");
        std::stringstream logged;
        logged << file.rdbuf();
        qsizetype at = 0;
        size_t logAt = 0;
        inOrder = true;
        for (int i = 0; i < total && inOrder; ++i) {
            const QString needle = QStringLiteral("text %1\n").arg(i);
            at = text.indexOf(needle, at);
            logAt = logged.str().find("text " + std::to_string(i) + "\r\n", logAt);
            inOrder = at >= 0 && logAt != std::string::npos;
        }
        inOrder = inOrder && sentAll.load();
    }
    bob.buddies.CloseConversations();
    alice.buddies.CloseConversations();
}
BENCHMARK(BM_LoopbackBurst)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (worstGapMs >= 0) {
        std::printf("longest heartbeat gap at the receiver: %.0f ms (bound 100 ms)\n", worstGapMs);
        std::printf("every text shown and logged in order: %s\n", inOrder ? "yes" : "no");
    }
    return 0;
}
