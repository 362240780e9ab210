/*
 * Runs the edits a user can make to the favourites tree against a test peer: groups created,
 * renamed and deleted, links dropped, changed and deleted. A shared fixture shows alice's sample
 * tree; a test then selects nodes, calls the favourites object directly and compares the bytes the
 * peer received, the tree, and the boxes or log lines that came up. Dialogs open inside those
 * calls, so whatever answers them has to be set up first and kept alive meanwhile. In places a
 * further change check shows whether the tree agrees with the peer.
 */
#include "platform/ui/DragScroll.h"
#include "platform/ui/ViewDrag.h"
#include "tests/client/ConfigRecordBytes.h"
#include "tests/client/FavouriteSession.h"
#include "tests/client/TextLines.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace favtest;
using namespace recbytes;
using testsupport::Hex;

namespace {

// Number of alice's own group "My picks": links offered or stored there must carry it as their
// group number.
constexpr int32_t MyPicks = 100 + peer::sample::AliceNo;

const std::string PublicRefused
    = "Cannot change Public Project Favourites!\r\nPlease select the other one";

// Puts the sample tree on show before each test and adds helpers for dropping on a node and for
// looking into the peer's store.
class FavouriteEdit : public FavouriteSession {
protected:
    FavouriteEdit() {
        panel_.show();
        Refresh();
    }

    std::vector<std::string> OwnGroups() {
        std::lock_guard lock(store_->mutex);
        std::vector<std::string> names;
        for (const auto& group : store_->Of(peer::sample::AliceNo).groups) {
            names.push_back(group.name);
        }
        return names;
    }
    // Reads alice's links from the peer's store rather than from the tree, so a test can tell a
    // stored change from one that is merely displayed. The store's mutex is held for the whole
    // walk.
    std::vector<int32_t> OwnLinks() {
        std::lock_guard lock(store_->mutex);
        std::vector<int32_t> numbers;
        for (const auto& link : store_->Of(peer::sample::AliceNo).links) {
            numbers.push_back(link.linkNo);
        }
        return numbers;
    }
    QPoint At(QTreeWidgetItem* node) const { return tree_.visualItemRect(node).center(); }
    // The drop is handed over as a point, not as a node, so the target's row must be visible. A
    // null target means the fixed point (10, 390), which is empty only while the groups are
    // folded.
    void Drop(QTreeWidgetItem* target) {
        proc_->AddFavouriteFromDrop(&dragSource_, target ? At(target) : QPoint(10, 390));
    }

    QObject dragSource_;
};

// The sample tree of alice: the public group and her own.
const Lines SampleOutline { "Public Project Favourites", "  Apollo", "    Container 1",
    "    Container 2", "    Scans", "My Project Favourites", "  My picks", "    Container 3",
    "    Container 6" };

} // namespace

TEST_F(FavouriteEdit, GroupJobsSendTheirFieldsAndTheTreeFollows) {
    ASSERT_EQ(Outline(), SampleOutline);
    struct Step {
        const char* what;
        std::function<std::unique_ptr<WhenShown<TfrmInput>>()> act;
        // Sub-command the peer receives: 5 creates a group, 6 renames and 7 deletes one. Further
        // down, 8 adds a link, 9 deletes links and 10 modifies one.
        uint16_t sub;
        std::string fields;
        Lines own; // the groups under "My Project Favourites", in order
    };
    // Read before the first job, since the new group gets this number; the rename and the delete
    // must then send the same one.
    const int32_t first = store_->nextNo;
    // The steps build on each other and cannot be reordered: "Drafts" is created, renamed to
    // "Zulu" and deleted again. The groups stay sorted, so "Drafts" stands before "My picks" while
    // "Zulu" moves behind it.
    const std::vector<Step> steps {
        { "new", [] { return AnswerInput(QStringLiteral("Drafts")); }, 5, Str("Drafts", "NAME"),
            { "Drafts", "My picks" } },
        { "rename",
            [this] {
                tree_.setCurrentItem(Node("Drafts", flGroup));
                return AnswerInput(QStringLiteral("Zulu"));
            },
            6, Int(first, "NO") + Str("Zulu", "NAME"), { "My picks", "Zulu" } },
        { "delete",
            [this] {
                tree_.setCurrentItem(Node("Zulu", flGroup));
                // Deleting asks for no name, so there is no dialog to answer and the pointer stays
                // empty.
                return std::unique_ptr<WhenShown<TfrmInput>>();
            },
            7, Int(first, "NO"), { "My picks" } },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Kept to the end of the pass, because the input dialog it answers opens within the call
        // below.
        const auto answer = step.act();
        if (step.sub == 5) {
            proc_->NewFavouriteGroup();
        } else if (step.sub == 6) {
            proc_->RenameFavouriteGroup();
        } else {
            proc_->DeleteFavouriteGroup();
        }
        ASSERT_EQ(Requests(step.sub).size(), 1u);
        // Compared as hex so that a mismatch in binary fields can be read in the test output.
        EXPECT_EQ(Hex(Requests(step.sub).front()), Hex(step.fields));
        Lines own;
        for (int i = 0; i < proc_->GetRootNode(false)->childCount(); ++i) {
            own.push_back(proc_->GetRootNode(false)->child(i)->text(0).toStdString());
        }
        EXPECT_EQ(own, step.own);
        // The panel has to be usable again as soon as the job has returned.
        EXPECT_TRUE(panel_.isEnabled());
        if (step.sub == 5) {
            EXPECT_EQ(tree_.currentItem(), Node("Drafts", flGroup)) << "the new group is selected";
        }
        // What the next check brings is what the tree shows already.
        const Lines shown = Outline();
        Refresh();
        EXPECT_EQ(Outline(), shown);
    }
    EXPECT_TRUE(WorkerBoxes().empty());
}

// Walks through the refusals decided before anything is sent: no group selected, a link in place
// of a group, a public group, and an own group that still holds links.
TEST_F(FavouriteEdit, GroupChangesThatCannotBeMadeSendNothing) {
    struct Case {
        const char* node; // a group, or none selected
        // True calls the rename, false the delete.
        bool rename;
        std::string box;
    };
    for (const Case& c : { Case { nullptr, true, "Please select Group" },
             Case { nullptr, false, "Please select Group" },
             Case { "Container 3", true, "Please select Group" },
             Case { "Apollo", true, PublicRefused }, Case { "Apollo", false, PublicRefused },
             Case { "My picks", false, "Please delete sub Container first" } }) {
        SCOPED_TRACE(std::string(c.node ? c.node : "none") + (c.rename ? " rename" : " delete"));
        // Clears the selection of the previous case; the cases without a node rely on it.
        tree_.setCurrentItem(nullptr);
        if (c.node != nullptr) {
            // Looks for a group of that name first and then for a link: "Container 3" is no group,
            // so the second lookup supplies its link node.
            tree_.setCurrentItem(
                Node(c.node, flGroup) ? Node(c.node, flGroup) : Node(c.node, flLink));
        }
        window_.boxes.clear();
        c.rename ? proc_->RenameFavouriteGroup() : proc_->DeleteFavouriteGroup();
        ASSERT_EQ(window_.boxes.size(), 1);
        EXPECT_EQ(window_.boxes.front().toStdString(), "Error: " + c.box + " 16");
    }
    // Checked once after all the cases, so a single request from one of them is enough to fail
    // here.
    EXPECT_TRUE(Requests(6).empty());
    EXPECT_TRUE(Requests(7).empty());
    EXPECT_EQ(Outline(), SampleOutline);
}

// Renames "My picks" to "Zulu" under four kinds of failure. The tree must keep the old name each
// time, and the panel must be enabled again.
TEST_F(FavouriteEdit, AFailedGroupJobIsReportedAndLeavesTheTree) {
    struct Case {
        const char* what;
        peer::Script reply; // empty: silence, then the user cancels
        std::string log;
        std::string box;
    };
    // A result of -34 is reported as a missing login and 0 as a plain failure. The third reply
    // carries the success result 1 but breaks off inside its body, so it must count as a failure
    // too.
    const std::vector<Case> cases {
        { "not signed in", { peer::Step::Reply(peer::ReplyPacket(3, 6, -34, std::nullopt)) },
            "Not Login Error : Rename Favourite Group - Zulu", "Error: Login Error" },
        { "refused", { peer::Step::Reply(peer::ReplyPacket(3, 6, 0, std::nullopt)) },
            "Error : Rename Favourite Group - Zulu", "Error: Fail Rename Group" },
        { "dropped mid-frame",
            { peer::Step::Reply(
                peer::ReplyPacket(3, 6, 1, std::nullopt), peer::Fault::CloseInBody) },
            "Error : Rename Favourite Group - Zulu", "Error: Fail Rename Group" },
        { "silent", {}, "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        peer_.SetReply(3, 6, c.reply);
        // Boxes and log lines pile up over the cases, so each case is judged by what it adds to
        // these counts.
        const size_t boxes = boxes_.Boxes().size();
        const size_t logs = ErrorLines().size();
        // Filled for the silent case alone; declared out here so that it outlives the rename.
        std::unique_ptr<nettest::CancelWhenAsked> cancel;
        if (c.reply.empty()) {
            cancel = std::make_unique<nettest::CancelWhenAsked>(peer_, peer_.Connections());
        }
        tree_.setCurrentItem(Node("My picks", flGroup));
        const auto answer = AnswerInput(QStringLiteral("Zulu"));
        proc_->RenameFavouriteGroup();
        EXPECT_TRUE(Settle());
        EXPECT_EQ(Outline(), SampleOutline);
        EXPECT_TRUE(panel_.isEnabled());
        const Lines logged = ErrorLines();
        const Lines shown = WorkerBoxes();
        if (c.log.empty()) {
            // A job the user cancelled is no error: nothing is logged, and the one new box is the
            // question itself.
            EXPECT_EQ(logged.size(), logs);
            ASSERT_EQ(shown.size(), boxes + 1) << "only the question whether to cancel";
            // Searching backwards from position 0 can match at the very start only, so npos means
            // that the text does not begin with "Error".
            EXPECT_EQ(shown.back().rfind("Error", 0), std::string::npos);
        } else {
            ASSERT_EQ(logged.size(), logs + 1);
            EXPECT_EQ(logged.back(), c.log);
            ASSERT_EQ(shown.size(), boxes + 1);
            EXPECT_EQ(shown.back(), c.box);
        }
    }
}

// Drops on different places and checks which open the dialog, which bring a box and which do
// nothing. The dialog is cancelled each time it opens, so no link may reach the peer.
TEST_F(FavouriteEdit, DropsNeedAnOwnGroupAndASelection) {
    // The window names this object as its drag source, which is what lets the drops be taken up;
    // the end of the test sets it to null to see them ignored.
    window_.dragSource = &dragSource_;
    window_.drop = { TFavouriteDropSource::ContainerTree, peer::sample::ApolloMainPrjNo,
        peer::sample::ApolloPrjNo, 5, "Container 5", "Apollo\\Container 1\\Container 5", "0|1|5",
        {}, {}, {} };
    const std::string groupFirst = "Please drop it to Favourite Group.\r\nIf you do not have a "
                                   "group, please create group first";
    struct Case {
        const char* what;
        QTreeWidgetItem* target;
        int32_t taskNo;
        std::string box; // empty: the dialog opens on the group
    };
    // A drop on an own link counts as a drop on the group that holds it, whereas a public link is
    // refused like its group. Task number 0 stands for an empty selection and ends the drop
    // without a word.
    for (const Case& c : { Case { "own root", proc_->GetRootNode(false), 5, groupFirst },
             Case { "public group", Node("Apollo", flGroup), 5, PublicRefused },
             Case { "public link", Node("Scans", flLink), 5, PublicRefused },
             Case { "own link", Node("Container 6", flLink), 5, "" },
             Case { "own group, nothing selected", Node("My picks", flGroup), 0, "" } }) {
        SCOPED_TRACE(c.what);
        window_.drop.TaskNo = c.taskNo;
        window_.boxes.clear();
        bool shown = false;
        // Copied out of the dialog, because the dialog is gone by the time the fields are
        // compared.
        TFavouriteLink offered;
        const WhenShown<TfrmAddFavourite> onDialog([&](TfrmAddFavourite* dialog) {
            shown = true;
            offered = dialog->Link();
            dialog->btnCancel->click();
        });
        Drop(c.target);
        // Lets whatever the drop left in the event queue run before the outcome is judged.
        QApplication::processEvents();
        if (!c.box.empty()) {
            ASSERT_EQ(window_.boxes.size(), 1);
            EXPECT_EQ(window_.boxes.front().toStdString(), "Error: " + c.box + " 16");
        } else {
            EXPECT_TRUE(window_.boxes.isEmpty());
        }
        // An empty box text alone does not mean a dialog: "own link" with task 5 opens one,
        // "nothing selected" with task 0 does not.
        EXPECT_EQ(shown, c.box.empty() && c.taskNo != 0);
        if (shown) {
            EXPECT_EQ(offered.GroupNo, MyPicks);
            // Zero, as the link has no number before the peer has stored it.
            EXPECT_EQ(offered.LinkNo, 0);
            EXPECT_EQ(offered.Kind, fkContainer);
            EXPECT_EQ(offered.TaskNo, 5);
            EXPECT_EQ(offered.Name, "Container 5");
            // Both paths gain a closing separator on the way: "0|1|5" is offered as "0|1|5|".
            EXPECT_EQ(offered.Hierarchy, "Apollo\\Container 1\\Container 5\\");
            EXPECT_EQ(offered.NoPath, "0|1|5|");
        }
    }
    // Below the last row, with the groups folded so that there is room.
    window_.boxes.clear();
    tree_.collapseAll();
    Drop(nullptr);
    EXPECT_EQ(
        window_.boxes, QStringList { QString::fromStdString("Error: " + groupFirst + " 16") });
    // Unfolds the groups again, since a row under a folded parent has no rectangle to aim at and
    // "My picks" is the next target.
    tree_.expandAll();

    // A real drag carries a drag object that names its source view.
    QTreeWidget sourceView;
    TMyDragObject dragObject;
    dragObject.SourceView = &sourceView;
    window_.dragSource = &sourceView;
    // Starts as false, so the handler itself must set it for the check to pass.
    bool accept = false;
    plat::ViewDrag::Of(&tree_)->OnDragOver(
        &tree_, &dragObject, At(Node("My picks", flGroup)), plat::dsDragMove, accept);
    EXPECT_TRUE(accept);

    // Not from the active project window's trees: nothing at all.
    window_.dragSource = nullptr;
    EXPECT_FALSE(proc_->AcceptsDrag(&dragSource_));
    Drop(Node("My picks", flGroup));
    // Covers the whole test, including the dialog that was opened and cancelled.
    EXPECT_TRUE(Requests(8).empty());
    EXPECT_EQ(Outline(), SampleOutline);
}

// Follows one drop from the dialog to the request, the new node and the next change check.
TEST_F(FavouriteEdit, ADroppedContainerIsStoredWatchedAndJoinsItsGroup) {
    window_.dragSource = &dragSource_;
    window_.drop = { TFavouriteDropSource::ContainerTree, peer::sample::ApolloMainPrjNo,
        peer::sample::ApolloPrjNo, 5, "Container 5", "Apollo\\Container 1\\Container 5", "0|1|5",
        {}, {}, {} };
    EXPECT_TRUE(proc_->AcceptsDrag(&dragSource_));
    // Accepting the drag also brings the window to the front, which the fake window notes in its
    // calls.
    EXPECT_EQ(window_.calls.back(), "front");
    // The number the peer will give the new link, read before the drop uses it up.
    const int32_t next = store_->nextNo;
    const WhenShown<TfrmAddFavourite> onDialog([](TfrmAddFavourite* dialog) {
        dialog->etName->setText(QStringLiteral("Alpha"));
        dialog->chkChanges->click();
        dialog->chkSubChanges->click();
        dialog->btnMeClick();
        dialog->btnOK->click();
    });
    Drop(Node("My picks", flGroup));
    ASSERT_EQ(Requests(8).size(), 1u);
    // The link number goes out as 0 to ask for a new link. The flags of the two ticked boxes come
    // near the end, followed by a count and as many entries: here 1 and the one that the "me"
    // button added.
    EXPECT_EQ(Hex(Requests(8).front()),
        Hex(Int(0) + Int(MyPicks) + Int(peer::sample::ApolloMainPrjNo)
            + Int(peer::sample::ApolloPrjNo) + Int(5) + Byte(1) + Long("Alpha")
            + Long("Apollo\\Container 1\\Container 5\\") + Long("0|1|5|") + Bool(true) + Bool(true)
            + Int(1) + Long("+${me}")));
    TFavouriteItem* added = Node("Alpha", flLink);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Link()->LinkNo, next);
    EXPECT_EQ(tree_.currentItem(), added);
    EXPECT_EQ(added->parent(), Node("My picks", flGroup));
    // "Alpha" sorts before "Container 3" and so takes the first place.
    EXPECT_EQ(added->parent()->indexOfChild(added), 0) << "sorted into its group";
    Refresh();
    // Looked up afresh, since the check may have rebuilt the tree and left the earlier pointer
    // dangling.
    ASSERT_NE(Node("Alpha", flLink), nullptr);
    EXPECT_GT(Node("Alpha", flLink)->childCount(), 0) << "watched: its changes come";
}

// First tries two nodes that cannot be modified, a public link and a group, then sends an own link
// twice from the same dialog.
TEST_F(FavouriteEdit, ModifyingALinkSendsItAndAFailureKeepsTheInput) {
    window_.boxes.clear();
    tree_.setCurrentItem(Node("Container 1", flLink));
    proc_->ModifyFavouriteLink();
    tree_.setCurrentItem(Node("My picks", flGroup));
    proc_->ModifyFavouriteLink();
    EXPECT_EQ(window_.boxes,
        QStringList({ QString::fromStdString("Error: " + PublicRefused + " 16"),
            QStringLiteral("Error: Please select a Favourite Link 16") }));

    // Refused first: the dialog stays with what was typed; then stored.
    auto answers = std::make_shared<int>(0);
    peer_.SetResponder(3, 10, [answers](const peer::Packet& request) {
        // The count is read before it is raised: the first request sees 0 and gets -34, later ones
        // get 1.
        return peer::Script { peer::Step::Reply(
            peer::ReplyTo(request, (*answers)++ == 0 ? -34 : 1, std::nullopt)) };
    });
    tree_.setCurrentItem(Node("Container 3", flLink));
    QString kept;
    const WhenShown<TfrmAddFavourite> onDialog([&](TfrmAddFavourite* dialog) {
        EXPECT_FALSE(dialog->IsAddMode());
        dialog->etName->setText(QStringLiteral("   "));
        dialog->btnOK->click();
        EXPECT_TRUE(dialog->isVisible());
        kept = dialog->etName->text();
        // No result yet means the failed attempt has not closed the dialog, so OK can be clicked
        // again.
        EXPECT_EQ(dialog->ModalResult(), mrNone);
        dialog->btnOK->click();
    });
    proc_->ModifyFavouriteLink();
    EXPECT_EQ(kept, QStringLiteral("   "));
    EXPECT_EQ(ErrorLines().back(), "Modify Favourite Error - Not Login");
    // One request was refused and one accepted; the bytes of the second are compared below.
    ASSERT_EQ(Requests(10).size(), 2u);
    // Unlike a new link, this one sends its existing number, 20 plus alice's. The closing count is
    // 0 and no entries follow it.
    EXPECT_EQ(Hex(Requests(10).back()),
        Hex(Int(20 + peer::sample::AliceNo) + Int(MyPicks) + Int(peer::sample::ApolloMainPrjNo)
            + Int(peer::sample::ApolloPrjNo) + Int(3) + Byte(1) + Long("   ")
            + Long("Apollo\\Container 1\\Container 3\\") + Long("0|1|3|") + Bool(true) + Bool(false)
            + Int(0)));
    EXPECT_NE(Node("   ", flLink), nullptr) << "a name of spaces is a name";
}

TEST_F(FavouriteEdit, DeletingLinksTakesTheirChangesAlong) {
    // Answers the question before a delete with yes.
    window_.answer = IDYES;
    // With only public links selected nothing is left to delete, so a box appears and no request
    // goes out.
    Select({ Node("Container 1", flLink), Node("Scans", flLink) });
    proc_->DeleteFavouriteLinks();
    EXPECT_EQ(window_.boxes.back(), QStringLiteral("Error: Please Select a Container 16"));
    EXPECT_TRUE(Requests(9).empty());

    TFavouriteItem* watched = Node("Container 6", flLink);
    // The outline does not list changes, so the test first makes sure that this link has some.
    ASSERT_GT(watched->childCount(), 0);
    // A mixed selection: the public link is passed over and the two own links are still deleted.
    Select({ watched, Node("Container 1", flLink), Node("Container 3", flLink) });
    proc_->DeleteFavouriteLinks();
    EXPECT_FALSE(panel_.isEnabled()) << "started without waiting";
    EXPECT_TRUE(Settle());
    EXPECT_TRUE(panel_.isEnabled());
    ASSERT_EQ(Requests(9).size(), 1u);
    // The numbers travel as one comma-separated text, Container 6's (40 plus alice's number)
    // before Container 3's (20 plus hers).
    EXPECT_EQ(Hex(Requests(9).front()),
        Hex(Long(std::to_string(40 + peer::sample::AliceNo) + ","
                + std::to_string(20 + peer::sample::AliceNo),
            "NO")));
    // The group remains, now empty, and so do the public links.
    EXPECT_EQ(Outline(),
        (Lines { "Public Project Favourites", "  Apollo", "    Container 1", "    Container 2",
            "    Scans", "My Project Favourites", "  My picks" }));
    EXPECT_TRUE(OwnLinks().empty());
}

// Rebuilds the tree while a rename, a modify and a delete still wait for their answers. A node
// pointer taken before the request is stale by then, so each job has to find its node again.
TEST_F(FavouriteEdit, APushDuringPendingJobsFindsTheNodesAgain) {
    // Each job's answer comes slowly; the change check rebuilds the tree meanwhile.
    const auto pushOnRequest = [this](uint16_t sub) {
        auto* poll = new QTimer;
        poll->setInterval(2);
        // Looks every 2 ms whether the peer has the request. The timer stops before it refreshes,
        // so the refresh happens once even if events run inside it.
        QObject::connect(poll, &QTimer::timeout, [this, poll, sub] {
            if (!Requests(sub).empty()) {
                poll->stop();
                poll->deleteLater();
                Refresh();
            }
        });
        poll->start();
    };
    // The reply reports success but trickles in, which leaves time for the refresh before the job
    // ends.
    peer_.SetReply(3, 6,
        { peer::Step::Reply(peer::ReplyPacket(3, 6, 1, std::nullopt), peer::Fault::SlowBytes) });
    tree_.setCurrentItem(Node("My picks", flGroup));
    const auto answer = AnswerInput(QStringLiteral("Renamed"));
    // Armed before the call, because the rename does not return until its answer is in.
    pushOnRequest(6);
    proc_->RenameFavouriteGroup();
    EXPECT_NE(Node("Renamed", flGroup), nullptr);

    peer_.SetReply(3, 10,
        { peer::Step::Reply(peer::ReplyPacket(3, 10, 1, std::nullopt), peer::Fault::SlowBytes) });
    tree_.setCurrentItem(Node("Container 3", flLink));
    const WhenShown<TfrmAddFavourite> onDialog([&](TfrmAddFavourite* dialog) {
        dialog->etName->setText(QStringLiteral("Changed"));
        // Armed only now that the dialog is open, just before OK sends the request.
        pushOnRequest(10);
        dialog->btnOK->click();
    });
    proc_->ModifyFavouriteLink();
    EXPECT_NE(Node("Changed", flLink), nullptr);

    peer_.SetReply(3, 9,
        { peer::Step::Reply(peer::ReplyPacket(3, 9, 1, std::nullopt), peer::Fault::SlowBytes) });
    window_.answer = IDYES;
    Select({ Node("Container 6", flLink) });
    pushOnRequest(9);
    proc_->DeleteFavouriteLinks();
    // The delete returns at once, so both the refresh and the end of the job happen during this
    // wait.
    EXPECT_TRUE(Settle());
    EXPECT_EQ(Node("Container 6", flLink), nullptr) << "the rebuilt node went";
}
