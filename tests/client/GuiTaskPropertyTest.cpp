/*
 * Tests how the task property dialog picks the containers it will change. CollectTargets takes a
 * selection, keeps those the signed-in user may change and sorts them by project, while
 * FirstTarget remembers the first that passed in the order of the selection. SignedIn sets up the
 * global configuration with the user, and Containers owns the tasks and finds them by name. The
 * other tests cover the sort comparison, the way from clicked tree nodes to a selection, and the
 * dialog being off during a request.
 */
#include "client/session/srcClientConfig.h"
#include "client/tasks/srcTaskProperty.h"
#include "client/tasks/srcTaskTreeModel.h"
#include "client/tasks/srcTaskTreeView.h"
#include "foundation/MessengerTree.h"
#include "foundation/srcConfFile.h"
#include "foundation/srcPrjDataTask.h"
#include "tests/client/RightStrings.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTest>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// alice (number 7) is signed in.
class SignedIn {
public:
    // The configuration is given a plain pointer to user_, so both are tied to this object. It has
    // to live as long as anything that asks for the signed-in user.
    SignedIn() {
        ClientConfig
            = std::make_unique<TClientConfig>(std::make_unique<TConfFiles>(dir_.path()), nullptr);
        user_.Number = 7;
        user_.UserID = "alice";
        ClientConfig->LoginUser = &user_;
    }
    // The configuration goes before the members are destroyed, so it never holds a pointer to a
    // user that is gone.
    ~SignedIn() { ClientConfig.reset(); }

private:
    testsupport::TempDir dir_;
    TMessengerUser user_;
};

// Containers named by letter, in two projects.
class Containers {
public:
    // Owner and number default to bob, so a container belongs to someone else unless the test says
    // otherwise. Containers with the same project number share one project object, made on first
    // use. The tasks point to it, so projects_ is declared before tasks_ and destroyed after it.
    TTaskInfo* Add(const std::string& name, int32_t prjNo, std::string rights, int32_t ownerNo = 9,
        const std::string& ownerId = "bob") {
        auto& svc = projects_[prjNo];
        if (!svc) {
            svc = std::make_unique<TPrjSvc>();
            svc->PrjNo = prjNo;
        }
        auto task = std::make_unique<TTaskInfo>(svc.get());
        task->Name = name;
        task->Rights = std::move(rights);
        task->OwnerNo = ownerNo;
        task->OwnerID = ownerId;
        byName_[name] = task.get();
        tasks_.push_back(std::move(task));
        return tasks_.back().get();
    }
    // An unknown name throws instead of adding an empty entry, so a slip in a test does not pass
    // as a node without a container.
    TTaskBase* operator[](const std::string& name) { return byName_.at(name); }

private:
    std::map<int32_t, std::unique_ptr<TPrjSvc>> projects_;
    std::vector<std::unique_ptr<TTaskInfo>> tasks_;
    std::map<std::string, TTaskInfo*> byName_;
};

using rightstest::Manage;
using rightstest::ReadOnly;
const std::string CreateOwn = SetRight(NoRights, trTC, true);

// Joins the names without a separator. With names of one letter the length of the text is also the
// number of tasks, which the collecting test uses for its count.
std::string TaskNames(const std::vector<TTaskBase*>& list) {
    std::string text;
    for (const TTaskBase* t : list) {
        text += t->Name;
    }
    return text;
}

} // namespace

TEST(GuiTaskProperty, CollectTargetsKeepsWhatTheUserMayChangeSortedByProject) {
    SignedIn alice;
    Containers c;
    c.Add("A", 2, Manage);
    c.Add("B", 1, CreateOwn, 7, "alice");
    c.Add("C", 1, CreateOwn); // created by bob: TC alone is not enough
    c.Add("D", 2, ReadOnly, 7, "alice"); // her own, but no TC or TM
    c.Add("E", 1, Manage);
    c.Add("F", 3, CreateOwn, 7, "Alice"); // the ID is compared exactly
    c.Add("G", 1, CreateOwn, 8, "alice"); // and so is the number
    c.Add("H", 3, Manage + Manage); // a longer string: only the positions count
    struct Case {
        const char* name;
        TTaskSelection selection;
        std::string targets; // in their order after the sort
        const char* first;
    };
    // In the first case A, B and E pass in that order: A and E through Manage, B because alice
    // created it. The sort by project puts B and E from project 1 before A from project 2 and
    // keeps the order within a project, which gives "BEA". FirstTarget is still A, as it is fixed
    // by the selection and not by the sort.
    const Case cases[] = {
        { "mixed, with a node that holds no container",
            { c["A"], nullptr, c["C"], c["B"], c["D"], c["E"] }, "BEA", "A" },
        { "the first passing one moves back in the sort", { c["H"], c["A"], c["E"] }, "EAH", "H" },
        { "nobody passes", { c["C"], c["D"], c["F"], c["G"], nullptr }, "", nullptr },
        { "nothing selected", {}, "", nullptr },
        { "one project keeps the selection order", { c["E"], c["B"] }, "EB", "E" },
    };
    TMyModalParentForm parent;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TTaskPropertyForm form(&parent);
        EXPECT_FALSE(form.TargetsCollected);
        const TSvrInfo server { "10.1.2.3", 10110 };
        EXPECT_EQ(form.CollectTargets(k.selection, server), static_cast<int>(k.targets.size()));
        EXPECT_TRUE(form.TargetsCollected);
        EXPECT_EQ(form.Server.Host, "10.1.2.3");
        EXPECT_EQ(form.Server.Port, 10110);
        EXPECT_EQ(TaskNames(form.Targets), k.targets);
        EXPECT_EQ(form.FirstTarget, k.first ? c[k.first] : nullptr);
    }
}

TEST(GuiTaskProperty, CollectingAgainStartsFromNothing) {
    SignedIn alice;
    Containers c;
    c.Add("A", 2, Manage);
    c.Add("B", 1, ReadOnly);
    TMyModalParentForm parent;
    TTaskPropertyForm form(&parent);
    EXPECT_EQ(form.CollectTargets({ c["A"] }, { "a", 1 }), 1);
    // Nothing passes the second time, yet the server is replaced and the target of the first call
    // is gone.
    EXPECT_EQ(form.CollectTargets({ c["B"] }, { "b", 2 }), 0);
    EXPECT_TRUE(form.Targets.empty());
    EXPECT_EQ(form.FirstTarget, nullptr);
    EXPECT_EQ(form.Server.Host, "b");
}

TEST(GuiTaskProperty, DisplayedNodesGiveTheirRecords) {
    Containers c;
    TTaskInfo* a = c.Add("A", 1, Manage);
    TTaskViewTree tree;
    TTaskViewNode* node = tree.Add(nullptr, false, a, tnsPlain);
    // A node without a record keeps its place as a null entry. It is CollectTargets that skips it
    // later.
    EXPECT_EQ(SelectionOf({ node, nullptr }), (TTaskSelection { a, nullptr }));
}

TEST(GuiTaskProperty, TheDialogIsOffWhileItsRequestRuns) {
    TMyModalParentForm parent;
    TTaskPropertyForm form(&parent);
    form.DisableForRequest();
    EXPECT_FALSE(form.isEnabled());
    form.EnableAfterRequest();
    EXPECT_TRUE(form.isEnabled());
}

TEST(TaskProperty, TargetsCompareByProjectNumber) {
    Containers c;
    // The smallest and the largest number are used because comparing by subtraction would overflow
    // here and could turn the order round. The smallest is written as a difference since
    // 2147483648 does not fit an int.
    c.Add("low", -2147483647 - 1, Manage);
    c.Add("high", 2147483647, Manage);
    c.Add("one", 1, Manage);
    c.Add("other one", 1, Manage);
    EXPECT_LT(CompareTargetsByProject(c["low"], c["high"]), 0);
    EXPECT_GT(CompareTargetsByProject(c["high"], c["low"]), 0);
    EXPECT_EQ(CompareTargetsByProject(c["one"], c["other one"]), 0);
}

TEST(GuiTaskProperty, TargetsFollowTheOrderOfTheClicksInTheView) {
    SignedIn alice;
    Containers c;
    TTaskInfo* project = c.Add("P", 1, ReadOnly);
    TTaskTreeModel model(2);
    TTaskViewNode* root = model.AddNode(nullptr, project, tnsPlain, false);
    // The children are shown only below an expanded node, and without a visible row there is no
    // rectangle to click on.
    root->Expanded = true;
    for (const char* name : { "A", "B", "C", "D" }) {
        model.AddNode(root, c.Add(name, 1, name[0] == 'C' ? ReadOnly : Manage), tnsPlain, false);
    }
    TTaskTreeView view;
    view.SetTaskModel(&model);
    view.resize(300, 300);
    view.show();
    const auto click = [&](const char* name, Qt::KeyboardModifiers keys) {
        for (TTaskViewNode* n = root->FirstChild(); n; n = n->NextSibling()) {
            if (n->Record()->Name == name) {
                QTest::mouseClick(view.viewport(), Qt::LeftButton, keys,
                    view.visualRect(model.IndexOf(n)).center());
            }
        }
    };
    // The first click has no modifier and starts the selection; the others add to it with Ctrl.
    // The order differs from that of the rows, so the two cannot be mixed up.
    click("D", {});
    click("B", Qt::ControlModifier);
    click("C", Qt::ControlModifier);
    click("A", Qt::ControlModifier);

    const TTaskSelection selection = SelectionOf(view);
    EXPECT_EQ(TaskNames(std::vector<TTaskBase*>(selection.begin(), selection.end())), "DBCA");
    TMyModalParentForm parent;
    TTaskPropertyForm form(&parent);
    EXPECT_EQ(form.CollectTargets(selection, { "host", 1 }), 3);
    EXPECT_EQ(form.FirstTarget, c["D"]);
    // C is read-only and drops out. All the others are in project 1, so the sort leaves them in
    // the order of the clicks.
    EXPECT_EQ(TaskNames(form.Targets), "DBA");
}
