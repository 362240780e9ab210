// A lost connection under a person at work: the server drops every connection while a log
// draft and an edited memo are open. Nothing is asked and nothing typed goes; the sign-in again
// comes as the settings allow (by itself with the saved ID and password, by the person's hand
// without them), and then the draft goes to the server as its author's and the memo's text is
// saved; another user's sign-in is handed nothing.
#include "client/detail/srcNewLogEditor.h"
#include "client/QuovChatHost.h"
#include "client/mainwindow/srcClientMain.h"
#include "client/messaging/srcBuddy.h"
#include "client/messaging/srcChat.h"
#include "client/messaging/srcMsgQueueItem.h"
#include "client/session/srcAlert.h"
#include "client/messaging/srcMemoForm.h"
#include "client/messaging/srcMemoProc.h"
#include "client/messaging/srcMessagingControllers.h"
#include "client/session/srcClientConfig.h"
#include "client/session/srcSyncProcs.h"
#include "foundation/CmdPacket.h"
#include "foundation/MessengerTree.h"
#include "foundation/Packet.h"
#include "foundation/Unit_Strm.h"
#include "foundation/srcClientSock.h"
#include "foundation/srcPrjData.h"
#include "foundation/srcPrjDataTask.h"
#include "platform/ui/RichEditSurface.h"
#include "platform/ui/RichViewControl.h"
#include "tests/client/MainWindowFixture.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/peer/MessageServer.h"
#include "tests/peer/SampleLogEdits.h"
#include "tests/peer/SampleLogs.h"
#include "tests/peer/SampleMemos.h"
#include "tests/peer/SampleOrganisation.h"
#include "tests/peer/SampleRepository.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <map>

namespace {

using testsupport::kHangGuardMs;

class NetLostConnection : public MainWindowFixture {
protected:
    NetLostConnection() {
        peer::InstallSampleOrganisation(server_, {}); // each user signs in as himself
        peer::InstallLivePresence(server_, messages_);
        peer::InstallSampleMemos(server_, memoStore_);
        peer::InstallSampleLogs(server_, logStore_);
        peer::InstallSampleLogEdits(server_, logStore_);
        service_.PrjNo = service_.MainPrjNo = peer::sample::ApolloPrjNo;
        task_.Rights = std::string(AllRights);
        task_.No = peer::sample::LogsTaskNo;
        task_.Name = "Apollo";
    }
    ~NetLostConnection() override {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* editor = qobject_cast<TfrmNewLogEditor*>(w)) {
                delete editor;
            }
        }
    }

    std::unique_ptr<TfrmMain> Window() {
        auto window = makeWindow();
        auto controllers = std::make_unique<TMessagingControllers>(
            *window->tvBuddy, *window->UserTree(), *ClientConfig);
        memos_ = &controllers->MemoList();
        controllers->AttachChat(std::make_unique<TMainChatHost>(*window));
        window->SetControllers(std::move(controllers));
        window->show();
        return window;
    }

    void SignInAs(TfrmMain& window, const char* id, bool save) {
        window.etID->setText(QString::fromLatin1(id));
        window.etPW->setText(QStringLiteral("pw"));
        window.cbSavePW->setChecked(save);
        window.btnLoginClick();
    }

    // A new log of Apollo's log container, titled and typed into; its questions are recorded.
    TfrmNewLogEditor* Draft() {
        auto* e = new TfrmNewLogEditor;
        e->Ask = [this](QMessageBox::Icon, const QString& caption, const QString& text,
                     QMessageBox::StandardButtons) {
            asked_.push_back((caption + "|" + text).toStdString());
            return QMessageBox::Cancel;
        };
        e->PrepareNew(nullptr, task_, { server_.Host(), server_.Port() }, 0, true, true, true, 0,
            0, 0, "Kept over the drop");
        e->show();
        QTest::keyClicks(e->Surface->RichViewEdit1, QStringLiteral("Draft of alice"));
        return e;
    }

    // The first memo of the list in its window, with a change typed and not saved.
    TfrmMemo* ChangedMemo() {
        EXPECT_FALSE(memos_->Memos().empty());
        TMemoHead* memo = memos_->Memos().front().get();
        memos_->OpenMemo(memo);
        EXPECT_TRUE(QTest::qWaitFor([] { return LiveRunCount() == 0; }, kHangGuardMs));
        TfrmMemo* window = memo->Window;
        QTest::keyClicks(window->moContent, " and milk");
        return window;
    }

    // The server drops every connection; true once the ticks have seen it.
    bool DropAll(TfrmMain& window) {
        for (int c = 0; c < server_.Connections(); ++c) {
            server_.Close(c);
        }
        return QTest::qWaitFor(
            [&] {
                window.tmMainTimer();
                return window.MainSock()->AutoSignInPending;
            },
            kHangGuardMs);
    }

    std::vector<peer::SampleLog> AliceLogsTitled(const std::string& title) {
        std::vector<peer::SampleLog> found;
        for (const peer::SampleLog& log : logStore_->Logs(peer::sample::LogsTaskNo)) {
            if (log.title == title) {
                found.push_back(log);
            }
        }
        return found;
    }

    // bob's client, signed in beside alice's: his main session and his hello.
    struct Bob {
        Bob(const std::string& host, int mainPort, int messagePort)
            : main(host, mainPort)
            , messages(host, messagePort) { }
        TSockClient main;
        TSockClient messages;
        TCmdPacket roster { 2, 7 };
    };
    std::unique_ptr<Bob> SignInBob() {
        auto bob = std::make_unique<Bob>(server_.Host(), server_.Port(), messages_.Port());
        for (TSockClient* c : { &bob->main, &bob->messages }) {
            c->UserNo = peer::sample::BobNo;
            c->UserID = "bob";
            EXPECT_TRUE(c->Connect());
        }
        EXPECT_EQ(bob->main.SendPacket(bob->roster), trOk);
        EXPECT_EQ(bob->main.ReceivePacket(bob->roster), trOk);
        TCmdPacket hello(3, 23);
        EXPECT_EQ(bob->messages.SendPacket(hello), trOk);
        EXPECT_EQ(bob->messages.ReceivePacket(hello), trOk);
        return bob;
    }
    // bob's text to alice, the first of a conversation.
    static void Text(Bob& bob, const std::string& text) {
        TMsgQueueItem item;
        item.MsgType = cmtText;
        item.AddParticipant(peer::sample::AliceNo);
        item.AddParticipant(peer::sample::BobNo);
        item.AddRecipient(peer::sample::AliceNo);
        item.Data->WriteLongString(text + "\r\n");
        TCmdPacket packet(ChatMainCmd, cmtText);
        item.SaveToStream(packet.GetParams());
        EXPECT_EQ(bob.messages.SendPacket(packet), trOk);
    }
    // The texts of the desktop alerts shown now under the title.
    static std::vector<std::string> ShownAlerts(const QString& title) {
        std::vector<std::string> texts;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            const auto* alert = qobject_cast<const TAlertMsg*>(w);
            if (alert && alert->isVisible() && alert->TitleLabel()->text() == title) {
                texts.push_back(alert->TextLabel()->text().toStdString());
            }
        }
        return texts;
    }
    // The users the (2,7) reply lists, with their presence.
    static std::map<int32_t, int> Listed(TCmdPacket& roster) {
        std::map<int32_t, int> listed;
        TStreamData& params = roster.GetParams();
        params.Rewind();
        const int32_t count = params.ReadIntegerByName("CNT", 0);
        for (int32_t i = 0; i < count; ++i) {
            const int32_t no = params.ReadInteger();
            listed[no] = params.ReadByte();
        }
        return listed;
    }

    nettest::Watchdog watchdog_ { 240 };
    peer::MessageServer messages_;
    // The program's own boxes (a memo's, say), recorded and closed.
    nettest::BoxAnswerer programBoxes_;
    std::shared_ptr<peer::MemoStore> memoStore_ = peer::SampleMemoStore("20991231235900");
    std::shared_ptr<peer::LogStore> logStore_ = std::make_shared<peer::LogStore>();
    TPrjSvc service_;
    TTaskInfo task_ { &service_ };
    TMemoProc* memos_ = nullptr;
    std::vector<std::string> asked_;
};

TEST_F(NetLostConnection, WhatWasTypedStaysAndGoesOutAsItsAuthorsOnceSignedInAgain) {
    const struct {
        const char* name;
        bool saved; // "Save ID, Password" at the first sign-in
        const char* next; // who signs in by hand afterwards; null: nobody, the client does
    } cases[] = {
        { "saved: the client signs alice in again", true, nullptr },
        { "nothing saved: alice signs in again by hand", false, "alice" },
        { "nothing saved: bob signs in", false, "bob" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        secrets_ = std::make_shared<plat::MemorySecretStore>();
        QFile::remove(QString::fromStdString(clientPath_));
        const size_t before = AliceLogsTitled("Kept over the drop").size();
        auto window = Window();
        SignInAs(*window, "alice", c.saved);
        ASSERT_EQ(window->MainSock()->State(), 3) << testing::PrintToString(boxes_);
        QPointer<TfrmNewLogEditor> draft = Draft();
        QPointer<TfrmMemo> memo = ChangedMemo();
        // bob's text opens a conversation, minimised, with its alert; alice has not looked yet.
        ASSERT_TRUE(messages_.WaitUser(peer::sample::AliceNo, kHangGuardMs));
        const std::unique_ptr<Bob> bobBefore = SignInBob();
        Text(*bobBefore, "hello");
        EXPECT_TRUE(QTest::qWaitFor([&] { return !ShownAlerts("Message").empty(); }, kHangGuardMs));
        const int32_t memoNo = memo->Head->MemoNo;
        const QString typed = memo->moContent->toPlainText();
        boxes_.clear();
        asked_.clear();

        ASSERT_TRUE(DropAll(*window));
        QCoreApplication::processEvents();
        // Nothing asked, nothing closed, nothing of it sent while signed out.
        EXPECT_EQ(asked_, std::vector<std::string> {});
        ASSERT_TRUE(draft && draft->isVisible());
        EXPECT_EQ(draft->Surface->RichViewEdit1->toPlainText(), QStringLiteral("Draft of alice"));
        EXPECT_FALSE(draft->btnSubmit->isEnabled());
        ASSERT_TRUE(memo && memo->isVisible());
        EXPECT_EQ(memo->moContent->toPlainText(), typed);

        // The next tick: the sign-in again, as the settings allow.
        window->tmMainTimer();
        EXPECT_EQ(boxes_, std::vector<std::string> {});
        if (c.next == nullptr) {
            ASSERT_EQ(window->MainSock()->State(), 3);
        } else {
            EXPECT_EQ(window->MainSock()->State(), 1);
            EXPECT_FALSE(window->MainSock()->AutoSignInPending);
            EXPECT_EQ(window->nbcLogin->currentWidget(), window->pgLoginInput);
            SignInAs(*window, c.next, false);
            ASSERT_EQ(window->MainSock()->State(), 3) << testing::PrintToString(boxes_);
        }
        QCoreApplication::processEvents();
        const bool alice = window->MainSock()->UserID == "alice";
        EXPECT_EQ(asked_, std::vector<std::string> {});
        if (!alice) {
            // Nothing of alice's is handed on, nor shown to bob.
            EXPECT_TRUE(QTest::qWaitFor([&] { return draft.isNull() && memo.isNull(); }, kHangGuardMs));
            EXPECT_EQ(AliceLogsTitled("Kept over the drop").size(), before);
            window.reset();
            continue;
        }
        // Presence: bob, signing in now, sees alice; alice's client sees bob come.
        ASSERT_TRUE(messages_.WaitUser(peer::sample::AliceNo, kHangGuardMs));
        const std::unique_ptr<Bob> bob = SignInBob();
        EXPECT_EQ(Listed(bob->roster), (std::map<int32_t, int> { { peer::sample::AliceNo, 3 } }));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const TMessengerUser* user = window->UserTree()->FindUser(peer::sample::BobNo);
                return user != nullptr && user->IsOnline();
            },
            kHangGuardMs));

        // bob's next text, in the conversation kept minimised over the drop, has its alert too.
        Text(*bob, "hello again");
        EXPECT_TRUE(QTest::qWaitFor([&] { return !ShownAlerts("Message").empty(); }, kHangGuardMs));
        EXPECT_EQ(ShownAlerts("Message"),
            std::vector<std::string> { "Bob Baker\r\n\r\nhello again\r\n" });

        // The memo list is alice's again, every memo with its date, the open one in its window.
        ASSERT_TRUE(memo);
        EXPECT_EQ(memo->moContent->toPlainText(), typed);
        ASSERT_NE(memo->Head, nullptr);
        EXPECT_EQ(memo->Head->MemoNo, memoNo);
        const std::vector<peer::MemoStore::Memo> listed = memoStore_->List(peer::sample::AliceNo);
        ASSERT_EQ(memos_->Memos().size(), listed.size());
        for (size_t i = 0; i < listed.size(); ++i) {
            EXPECT_EQ(memos_->Memos()[i]->Title, listed[i].title);
            EXPECT_GT(memos_->Memos()[i]->Date, 1.0) << listed[i].title;
        }
        EXPECT_EQ(memo->Head, memos_->Memos().front().get());
        EXPECT_TRUE(memo->btnSaveClick());
        EXPECT_TRUE(programBoxes_.Boxes().empty()) << programBoxes_.Boxes().front().text;
        EXPECT_TRUE(QTest::qWaitFor([] { return LiveRunCount() == 0; }, kHangGuardMs));
        const auto saved = memoStore_->Find(peer::sample::AliceNo, memoNo);
        ASSERT_TRUE(saved.has_value());
        EXPECT_NE(saved->text.find("and milk"), std::string::npos) << saved->text;

        // The draft goes out as alice's.
        ASSERT_TRUE(draft);
        EXPECT_TRUE(draft->btnSubmit->isEnabled());
        draft->btnSubmitClick();
        const std::vector<peer::SampleLog> sent = AliceLogsTitled("Kept over the drop");
        ASSERT_EQ(sent.size(), before + 1) << testing::PrintToString(boxes_);
        EXPECT_EQ(sent.back().author, "alice");
        EXPECT_EQ(sent.back().authorNo, peer::sample::AliceNo);
        EXPECT_TRUE(!draft || !draft->isVisible());
        EXPECT_EQ(asked_, std::vector<std::string> {});
        window.reset();
    }
}

} // namespace
