// The contact tree as the user sees it: pushes that change it, the alerts for
// administrators, the View modes, the menu by node kind and the bold contacts.
#include "client/messaging/srcBuddyRecords.h"
#include "platform/ui/ViewDrag.h"
#include "tests/client/ContactSession.h"

#include <QAction>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QStyledItemDelegate>

using namespace contacttest;

namespace {

// A user number that is in neither the contacts nor the known users of these tests.
constexpr int32_t StrangerNo = 4242;

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class GuiContactList : public ContactSession { };

TEST_F(GuiContactList, ApprovalsAndBlocksChangeTheContactAndRecountItsGroup) {
    // Bob is available but not yet approved, so his group still counts him as absent: 0 of 1.
    users_.SetUserStatus(peer::sample::BobNo, psAvailable);
    contacts_.SetBuddyState(peer::sample::BobNo, bsNotApproved);
    ASSERT_EQ(Outline()[0], "Friends (0/1)");
    // The unknown number comes first, so it must be skipped without keeping Bob from being
    // approved. He then counts as online and the group shows 1 of 1.
    buddies_.HandleContactsApproved({ StrangerNo, peer::sample::BobNo });
    EXPECT_EQ(Outline(), (Lines { "Friends (1/1)", "  bob", "Work (0/1)", "  carol" }));
    // Blocking changes the caption and also takes Bob out of the online count, although his status
    // is still available.
    buddies_.HandleContactBlocked(peer::sample::BobNo);
    EXPECT_EQ(Outline(), (Lines { "Friends (0/1)", "  bob - Blocked", "Work (0/1)", "  carol" }));
    // A block for somebody who is not a contact must not add one, so the count stays at Bob and
    // Carol.
    buddies_.HandleContactBlocked(StrangerNo);
    EXPECT_EQ(contacts_.BuddyCount(), 2);
}

TEST_F(GuiContactList, AdministratorsAreAlertedAboutRequestsOfKnownUsersOnly) {
    // Each case makes one push to the controller and lists the alerts it should raise; an empty
    // list means silence. A request is shown only if both users are known, because the text needs
    // both names.
    const struct {
        const char* what;
        bool administrator;
        std::function<void(TBuddyProc&)> push;
        Lines alerts;
    } cases[] = {
        { "a total", true, [](TBuddyProc& b) { b.AlertContactRequestTotal(3); },
            { "Message: Contact Request\r\n\r\nTotal : 3" } },
        { "a total of none", true, [](TBuddyProc& b) { b.AlertContactRequestTotal(0); }, {} },
        { "a total to an ordinary user", false,
            [](TBuddyProc& b) { b.AlertContactRequestTotal(3); }, {} },
        { "a request", true,
            [](TBuddyProc& b) {
                // The first number is the user who asks and the second the one to be added, as the
                // expected text shows: Carol wants to add Bob.
                b.AlertContactRequest(peer::sample::CarolNo, peer::sample::BobNo);
            },
            { "Message: Contact Request\r\n\r\n\"Carol Cole\" wants\r\nto add \"Bob Baker\"" } },
        { "a request from nobody known", true,
            [](TBuddyProc& b) { b.AlertContactRequest(StrangerNo, peer::sample::BobNo); }, {} },
        { "a request to nobody known", true,
            [](TBuddyProc& b) { b.AlertContactRequest(peer::sample::CarolNo, StrangerNo); }, {} },
        { "a request to an ordinary user", false,
            [](TBuddyProc& b) {
                b.AlertContactRequest(peer::sample::CarolNo, peer::sample::BobNo);
            },
            {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        config_.IsAdmin = c.administrator;
        // The host gathers alerts across calls, so the list is emptied to keep one case from
        // showing up in the next.
        host_.alerts.clear();
        c.push(buddies_);
        EXPECT_EQ(host_.alerts, c.alerts);
    }
}

TEST_F(GuiContactList, ViewItemsGiveTheirModesAndNameAndIDStoresThree) {
    const struct {
        int tag;
        uint8_t stored;
        const char* bob;
        // A pointer to member, so that each row can name the menu item that should be checked on
        // the fixture's own controller.
        QAction* TBuddyProc::*checked;
    } cases[] = {
        { 2, 3, "Bob Baker (bob)", &TBuddyProc::miViewNameID },
        { 1, 1, "Bob Baker", &TBuddyProc::miViewName },
        { 0, 0, "bob", &TBuddyProc::miViewID },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        // The tag of a menu item is not always the stored value: tag 2 is stored as 3, while 1 and
        // 0 are stored unchanged. The setting and both trees must agree afterwards, or contacts
        // and users would show different captions.
        buddies_.ViewModeClick(c.tag);
        EXPECT_EQ(config_.BuddyCaption, c.stored);
        EXPECT_EQ(users_.CaptionMode(), c.stored);
        EXPECT_EQ(contacts_.CaptionMode(), c.stored);
        EXPECT_EQ(Outline()[1], std::string("  ") + c.bob);
        EXPECT_TRUE((buddies_.*c.checked)->isChecked());
    }
    // The last case left the user ID item checked, so this also shows that setting the mode
    // directly moves the check mark.
    buddies_.SetViewMode(cmNameAndUserID);
    EXPECT_TRUE(buddies_.miViewNameID->isChecked()) << "the stored mode checks its item";
}

TEST_F(GuiContactList, TheMenuOffersWhatTheNodeUnderTheMouseAllows) {
    // No node at all is a valid argument and enables neither group of items.
    EXPECT_EQ(ContactMenuEnabling(nullptr), (TContactMenuEnabling { false, false }));
    const struct {
        const char* node;
        bool contactItems;
        bool groupItems;
    } cases[] = { { "bob", true, false }, { "Work", false, true }, { "", false, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node);
        // The handler opens the menu and returns while it is still showing, so its items can be
        // examined here and it must be hidden before the next case.
        buddies_.BuddyTreeMouseUp(At(c.node));
        ASSERT_TRUE(buddies_.popBuddy->isVisible());
        for (QAction* item : { buddies_.miSendMessage, buddies_.miShowMessages,
                 buddies_.miRemoveContact, buddies_.miShowMessageLog }) {
            EXPECT_EQ(item->isEnabled(), c.contactItems) << item->text().toStdString();
        }
        for (QAction* item :
            { buddies_.miAddContact, buddies_.miRenameGroup, buddies_.miDeleteGroup }) {
            EXPECT_EQ(item->isEnabled(), c.groupItems) << item->text().toStdString();
        }
        for (QAction* item :
            { buddies_.miNewGroup, buddies_.miReload, buddies_.miOpenMessageLogDir }) {
            EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();
        }
        // The empty name has no node that could be focused, so the check is left out for it.
        if (*c.node) {
            EXPECT_EQ(view_.currentItem(), Node(c.node)) << "the node under the mouse is focused";
        }
        buddies_.popBuddy->hide();
    }
    // A multi-selection that holds the node stays.
    view_.clearSelection();
    Node("bob")->setSelected(true);
    Node("carol")->setSelected(true);
    // Carol is already part of the selection, so opening the menu on her must not reduce it to her
    // alone. Otherwise a menu command could not apply to several contacts.
    buddies_.BuddyTreeMouseUp(At("carol"));
    buddies_.popBuddy->hide();
    EXPECT_EQ(view_.selectedItems().size(), 2);
}

TEST_F(GuiContactList, AContactWithAnOpenConversationIsDrawnBold) {
    QTreeWidgetItem* bob = Node("bob");
    const QModelIndex index = view_.indexFromItem(bob);
    QStyleOptionViewItem option;
    option.initFrom(&view_);
    // Asks the delegate again on every call, so the same expression measures the row before and
    // after the change.
    const auto width = [&] { return view_.itemDelegate()->sizeHint(option, index).width(); };
    const int plain = width();
    const QRect row = view_.visualItemRect(bob);
    const auto shown = [&] {
        view_.viewport()->update();
        return view_.viewport()->grab(row).toImage();
    };
    // Taken before the unread count changes, since the comparison needs the row in its plain font.
    const QImage before = shown();
    // The count alone, without the caption it also changes.
    contacts_.GetBuddy(contacts_.IndexOfBuddy(peer::sample::BobNo))->UnreadCount = 1;
    EXPECT_GT(width(), plain);
    EXPECT_NE(shown(), before) << "the row is painted in another font";
    QFont font;
    buddies_.BuddyTreeCustomDrawItem(bob, font);
    EXPECT_TRUE(font.bold());
    // The same font object is passed on, still bold from Bob. The handler therefore has to clear
    // bold for a group and not merely leave the font as it is.
    buddies_.BuddyTreeCustomDrawItem(Node("Friends"), font);
    EXPECT_FALSE(font.bold()) << "groups keep the tree's font";
}

TEST_F(GuiContactList, TheDelKeyRemovesTheSelectedContact) {
    Select("carol");
    // Set before the key is sent, because the question is asked and answered while the key press
    // is being handled.
    host_.answer = IDNO;
    view_.setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(&view_, &press);
    EXPECT_EQ(host_.boxes, Lines { "Delete: Would you like to delete?" });
    EXPECT_TRUE(Requests(16).empty()) << "No keeps the contact";
}

} // namespace

namespace {

// The main window's tree lives on after the controller: its keys, menu requests, drops and
// painting must not reach a controller that is gone.
TEST(GuiContactTree, TheTreeOutlivesItsController) {
    // Declared first and so destroyed last: the trees refer to these widgets, and the controller
    // in the inner block refers to the trees.
    QTreeWidget userView;
    QTreeWidget view;
    TMessengerTree users(userView);
    TMyBuddyTree contacts(view, users);
    auto group = std::make_unique<TMessengerGroup>();
    group->Name = "Friends";
    contacts.AddGroup(nullptr, std::move(group));
    {
        // Lives only to the end of this block. Its destructor has to undo what BindContactTree
        // attached, because the view and both trees carry on.
        TBuddyProc buddies(contacts, users);
        buddies.BindContactTree();
    }
    view.show();
    // Gives the Delete key an item to work on; without a current item the key press might do
    // nothing and prove little.
    view.setCurrentItem(view.topLevelItem(0));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(&view, &press);
    emit view.customContextMenuRequested(QPoint(5, 5));
    bool accepted = true;
    plat::ViewDrag* drag = plat::ViewDrag::Of(&view);
    // The drag-over handler may be unset or may remain, so it is called only if there is one. What
    // counts is that the call does not reach the destroyed controller.
    if (drag->OnDragOver) {
        drag->OnDragOver(&view, &view, QPoint(5, 5), plat::dsDragMove, accepted);
    }
    EXPECT_FALSE(drag->OnDragDrop) << "no drop handler is left";
    // Grabbing paints the view right away, so any drawing hook the controller left behind would
    // run here.
    EXPECT_FALSE(view.grab().isNull());
    EXPECT_TRUE(view.findChildren<QMenu*>().isEmpty()) << "the menu went with the controller";
}

} // namespace
