/*
 * Sets up a logged-in contact list for tests: the constructor loads the sample users, connects to
 * the peer, binds the contact tree and loads the contacts over that connection. Tests then act on
 * the tree through Node, Select and At, and answer windows through Pick and Answer. They read
 * results back as lines of text from the tree, the peer's request log, the host's records and the
 * error log. The steps of the constructor and the order of the members both matter, since later
 * ones use earlier ones.
 */
#pragma once

// alice's contact list loaded from the test peer's contact store, with a host that records
// its boxes and alerts, the user picker over the sample users and the worker boxes answered.

#include "client/messaging/srcBuddy.h"
#include "client/messaging/srcBuddyRequest.h"
#include "client/messaging/srcContactHost.h"
#include "client/session/MessengerTreeBuddy.h"
#include "client/session/MessengerTreeView.h"
#include "client/session/srcClientConfig.h"
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcInput.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "client/tasks/srcSelectUser.h"
#include "foundation/CmdPacket.h"
#include "foundation/Packet.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"
#include "platform/core/Synchronize.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/client/TextLines.h"
#include "tests/client/WhenShown.h"
#include "tests/peer/SampleContacts.h"
#include "tests/peer/SampleOrganisation.h"
#include "tests/peer/TestPeer.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace contacttest {

// Stands in for the window that owns the contact list. Nothing here blocks: a question is written
// down and answered at once from a field that the test can set beforehand.
class FakeContactHost : public TContactHost {
public:
    TMyModalParentForm* DialogParent() override { return &parent; }
    TfrmSelectUser* UserPicker() override { return picker; }
    void AddBuddyRequest(QWidget* window) override { open.push_back(window); }
    void RemoveBuddyRequest(QWidget* window) override { std::erase(open, window); }
    // Returns null because no alert window is made; only the text is kept, as "title: text".
    TAlertMsg* Alert(const QString& title, const QString& text) override {
        alerts.push_back((title + ": " + text).toStdString());
        return nullptr;
    }
    int MessageBox(const QString& text, const QString& caption, unsigned) override {
        boxes.push_back((caption + ": " + text).toStdString());
        return answer;
    }

    TMyModalParentForm parent;
    TfrmSelectUser* picker = nullptr;
    // Windows of requests now open, in the order they were added. The pointers are not owned.
    std::vector<QWidget*> open;
    Lines alerts;
    Lines boxes;
    // Reply to every message box until a test changes it.
    int answer = IDYES;
};

using uitest::WhenShown;

// Public, so that the cases of a table can reach it.
class ContactSession : public ::testing::Test {
public:
    ContactSession() {
        OpenLog(logs_.path(), "");
        TStreamData record;
        record.Stream().SetBytes(peer::SampleUsersFile());
        // SetBytes fills the stream; reading has to start again from its beginning.
        record.Rewind();
        users_.LoadFromStream(record);
        // Needs the users loaded just above, as the login user is looked up among them.
        config_.LoginUser = users_.FindUser(peer::sample::AliceNo);
        config_.IsAdmin = true;
        // A constructor cannot use the fatal ASSERT macros, so a failed connection is recorded and
        // the set-up goes on.
        EXPECT_TRUE(nettest::ConnectMain(main_, peer_, peer::sample::AliceNo, "alice"));
        host_.picker = &picker_;
        buddies_.SetChat(&config_, nullptr);
        buddies_.SetContactHost(&host_);
        buddies_.BindContactTree();
        buddies_.SetViewMode(cmUserID);
        TCmdPacket packet;
        EXPECT_TRUE(buddies_.LoadContacts(*main_, packet));
        view_.resize(300, 400);
        view_.show();
    }
    ~ContactSession() override {
        // Transfers must end while the connection and the trees still exist; the members are
        // destroyed only after this body.
        EXPECT_TRUE(Settle());
        // Clears the shared connection pointer before main_ is destroyed, so that it does not
        // dangle.
        SetMainConnection(nullptr);
        // Leaves the log directory before logs_ is destroyed.
        OpenLog("", "");
    }

    // Pumps events while it waits, since progress windows need the event loop to close. Gives
    // false when some are still open at the time limit.
    static bool Settle() {
        return plat::WaitPumping([] { return nettest::LiveProgressWindows().empty(); }, 10000);
    }

    // The groups and contacts as shown, two spaces a level.
    Lines Outline() const {
        Lines lines;
        for (int i = 0; i < view_.topLevelItemCount(); ++i) {
            const QTreeWidgetItem* top = view_.topLevelItem(i);
            lines.push_back(top->text(0).toStdString());
            for (int c = 0; c < top->childCount(); ++c) {
                lines.push_back("  " + top->child(c)->text(0).toStdString());
            }
        }
        return lines;
    }

    // The first node whose caption starts so; none for an empty caption.
    QTreeWidgetItem* Node(const std::string& caption) const {
        if (caption.empty()) {
            return nullptr;
        }
        // The match ignores case, as Qt does unless told otherwise, and searches below the top
        // level too.
        const auto found = view_.findItems(
            QString::fromStdString(caption), Qt::MatchStartsWith | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.front();
    }
    void Select(const std::string& caption) {
        view_.setCurrentItem(caption.empty() ? nullptr : Node(caption));
    }
    // A caption that is empty or not found gives a point near the foot of the 300 by 400 view,
    // meant as blank space. The node must not lie in a collapsed group, where Qt gives no valid
    // rectangle.
    QPoint At(const std::string& caption) const {
        QTreeWidgetItem* node = Node(caption);
        return node ? view_.visualItemRect(node).center() : QPoint(150, 390);
    }

    // The parameter records of the requests (3, sub) after the test's own connection.
    Lines Requests(uint16_t sub) const {
        Lines found;
        for (const peer::Packet& p : nettest::RequestsOf(peer_, 3, sub)) {
            // A request without parameters still gives a line, an empty one, so the number of
            // lines is the number of requests.
            found.push_back(testsupport::Hex(p.params.value_or("")));
        }
        return found;
    }

    Lines WorkerBoxes() const {
        Lines texts;
        for (const auto& box : boxes_.Boxes()) {
            texts.push_back(box.caption + ": " + box.text);
        }
        return texts;
    }
    Lines ErrorLines() const { return nettest::ErrorLines(logs_.path()); }

    // The picker picks the user when it shows.
    [[nodiscard]] std::unique_ptr<WhenShown<TfrmSelectUser>> Pick(int32_t userNo) {
        return std::make_unique<WhenShown<TfrmSelectUser>>([this, userNo](TfrmSelectUser* p) {
            const TMessengerUser* user = users_.FindUser(userNo);
            p->tvUser->setCurrentItem(user->Node);
            user->Node->setSelected(true);
            p->btnOk->click();
        });
    }
    // The name prompt takes the value when it shows.
    [[nodiscard]] static std::unique_ptr<WhenShown<TfrmInput>> Answer(const QString& value) {
        return std::make_unique<WhenShown<TfrmInput>>([value](TfrmInput* input) {
            input->edtValue->setText(value);
            input->btnOk->click();
        });
    }

    // Built first and destroyed last, so it spans the life of all the other members.
    nettest::Watchdog watchdog_ { 120 };
    testsupport::TempDir logs_;
    peer::TestPeer peer_;
    std::shared_ptr<peer::ContactStore> store_ = peer::InstallSampleContacts(peer_);
    TfrmSelectUser picker_;
    // Builds its nodes in the picker's own tree widget, so picker_ has to be declared before it.
    // Pick relies on this when it selects a user's node in that widget.
    TMessengerTree users_ { *picker_.tvUser };
    QTreeWidget view_;
    TMyBuddyTree contacts_ { view_, users_ };
    TClientConfig config_;
    FakeContactHost host_;
    TBuddyProc buddies_ { contacts_, users_ };
    // Declared after peer_, so the client side is destroyed before the peer.
    std::unique_ptr<TSockClient> main_;
    nettest::BoxAnswerer boxes_;
};

} // namespace contacttest
