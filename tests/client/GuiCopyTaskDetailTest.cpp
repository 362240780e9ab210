/*
 * Checks the dialog that copies container rows: its opening state, the example text that follows
 * the options, the formats it puts on the clipboard, and the captions of coordination rows. Rows
 * come in through SetNodes, as a list of entries or from a tree view with selected nodes; the
 * check boxes then shape the lines and CopyToClipboard hands them out. The clipboard is shared by
 * the whole application, so the tests read it right after their own copy.
 */
#include "client/session/srcMyModalForm.h"
#include "client/tasks/srcCopyTaskDetailOption.h"
#include "client/tasks/srcTaskTreeModel.h"
#include "client/tasks/srcTaskTreeView.h"
#include "client/tasks/srcTeams.h"
#include "foundation/MessengerTree.h"
#include "foundation/srcPrjData.h"
#include "foundation/srcPrjDataTask.h"
#include "platform/ui/RichViewControl.h"
#include "platform/ui/RichViewFormats.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>

namespace {

TEST(GuiCopyTaskDetail, OpensWithItsDefaultsAndShowsTheExampleAsOptionsChange) {
    TMyModalParentForm owner;
    TfrmCopyTaskDetailOption dialog(&owner);
    EXPECT_EQ(dialog.windowTitle(), "Copy Container Detail");
    EXPECT_EQ(dialog.size(), QSize(894, 344));
    EXPECT_EQ(dialog.cbDate->count(), 4);
    EXPECT_EQ(dialog.cbDate->currentText(), "None");
    EXPECT_EQ(dialog.edtSeparator->text(), " ");
    EXPECT_EQ(dialog.edtSeparator->maxLength(), 1);
    EXPECT_TRUE(dialog.chkName->isChecked());
    EXPECT_TRUE(dialog.chkIndentation->isChecked());
    EXPECT_TRUE(dialog.chkHyperlink->isChecked());
    EXPECT_FALSE(dialog.chkHierarchy->isEnabled());
    for (QCheckBox* off : { dialog.chkAddress, dialog.chkHierarchy, dialog.chkType,
             dialog.chkNumber, dialog.chkLogCount, dialog.chkOwner, dialog.chkCoordinator }) {
        EXPECT_FALSE(off->isChecked()) << off->text().toStdString();
    }
    // Needed once to fill the preview; the changes below redraw it without another call.
    dialog.ShowExample();
    EXPECT_EQ(dialog.rvClip->toPlainText(), "ContainerParent\n  ContainerChild");
    dialog.chkNumber->setChecked(true);
    // The separator stands between number and name: the space from the start would give "1.10
    // ContainerParent", the dash gives "1.10-ContainerParent".
    dialog.edtSeparator->setText("-");
    EXPECT_EQ(dialog.rvClip->toPlainText(), "1.10-ContainerParent\n  1.25-ContainerChild");
    EXPECT_TRUE(dialog.rvClip->toHtml().contains("href=\"wqn:\\1.25\""));
    dialog.chkHyperlink->setChecked(false);
    EXPECT_FALSE(dialog.rvClip->toHtml().contains("href="));
}

TEST(GuiCopyTaskDetail, ClipboardHoldsTextHtmlRtfTheViewsFormatAndAPicture) {
    // Both project numbers are 3, so container 9 has the address 3.9 whichever of the two is used.
    TPrjSvc project;
    project.MainPrjNo = 3;
    project.PrjNo = 3;
    TTaskInfo docs(&project);
    docs.No = 7;
    docs.Name = "Docs";
    TTaskInfo specs(&project);
    specs.No = 9;
    specs.Name = "Specs";
    // With the option off, the link must be gone from the HTML and the RTF alike, while the plain
    // text is the same in both rounds.
    for (const bool link : { true, false }) {
        SCOPED_TRACE(link);
        TMyModalParentForm owner;
        TfrmCopyTaskDetailOption dialog(&owner);
        dialog.chkHyperlink->setChecked(link);
        // The entry with 1 comes out flush left, the one with 2 two spaces in, and its line reads
        // Specs, not the path Docs\Specs.
        dialog.SetNodes(
            { { 1, &docs, true, "Docs", {} }, { 2, &specs, true, "Docs\\Specs", {} } }, true);
        EXPECT_TRUE(dialog.chkHierarchy->isEnabled());
        dialog.CopyToClipboard();
        // The data belongs to the clipboard and may be gone after its next change, so it is read
        // within the round.
        const QMimeData* data = QApplication::clipboard()->mimeData();
        ASSERT_TRUE(data);
        EXPECT_EQ(data->text(), "Docs\n  Specs");
        ASSERT_TRUE(data->hasHtml());
        EXPECT_EQ(data->html().contains("href=\"wqn:\\3.9\""), link);
        ASSERT_TRUE(data->hasFormat("text/rtf"));
        EXPECT_EQ(data->data("text/rtf").contains("HYPERLINK"), link);
        EXPECT_TRUE(data->hasFormat(QString::fromLatin1(plat::kRvfMimeType)));
        EXPECT_TRUE(data->hasImage());
    }
}

} // namespace

namespace {

TEST(GuiCopyTaskDetail, CoordinationRowsGiveTheirCaptionsAndTeamTasksTheirLine) {
    TTeam team;
    team.TeamName = "Builders";
    TMessengerUser user;
    user.UserID = "bob";
    user.Name = "Bob Brown";
    TTeamMember member;
    member.User = &user;
    TTeamTask task;
    task.No = 5;
    task.Name = "Wiring";
    TTaskTreeModel model(2);
    model.BeginUpdate();
    TTaskViewNode* teamNode = model.AddNode(nullptr, nullptr, -1, false);
    // The nodes are added without a record, so a caption has to come from Item, which holds
    // another type at each level.
    teamNode->Item = &team;
    TTaskViewNode* memberNode = model.AddNode(teamNode, nullptr, -1, false);
    memberNode->Item = &member;
    TTaskViewNode* taskNode = model.AddNode(memberNode, nullptr, -1, false);
    taskNode->Item = &task;
    model.EndUpdate();
    TTaskTreeView view;
    view.SetTaskModel(&model);
    for (TTaskViewNode* n : { teamNode, memberNode, taskNode }) {
        n->Selected = true;
    }

    TMyModalParentForm owner;
    TfrmCopyTaskDetailOption dialog(&owner);
    dialog.chkHyperlink->setChecked(false);
    dialog.chkNumber->setChecked(true);
    dialog.SetNodes(view, false);
    // The second argument of SetNodes decides this box: false leaves it disabled here, true
    // enables it in the test above.
    EXPECT_FALSE(dialog.chkHierarchy->isEnabled());
    dialog.CopyToClipboard();
    // Each level adds two spaces. With numbers on, just the container gets one: its own 5 after a
    // project number that was not set.
    EXPECT_EQ(QApplication::clipboard()->text(), "Builders\n  bob (Bob Brown)\n    0.5 Wiring");
}

} // namespace
