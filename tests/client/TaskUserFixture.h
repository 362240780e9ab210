/*
 * Stands up a live users list in memory and lets a test drive and read it through the widgets.
 * UsersProject describes the project; the UsersListFixture constructor fills the user and role
 * trees, loads that project through a byte stream into the task tree, and then joins the panel to
 * the detail window through TTaskUserProcess. A test calls Select to make a container current,
 * acts with Click or Pick, and checks the outcome with Rows, Find or entry. The number constants
 * tie the users, the groups and the project's entries together.
 */
#pragma once

// A project window's users list over a small project, for the users-list tests: the
// task-tree window with a loaded tree, a recording detail window, the panel with its
// controller, the organisation's users and role groups.

#include "client/detail/srcPermissionList.h"
#include "client/detail/srcTaskUser.h"
#include "client/detail/srcTaskUserPanel.h"
#include "client/detail/srcTaskUserRules.h"
#include "client/detail/srcUserItemOps.h"
#include "client/detail/srcUserListView.h"
#include "client/session/MessengerTreeView.h"
#include "client/tasks/srcCtrl.h"
#include "client/tasks/srcPermissionFrame.h"
#include "client/tasks/srcSelectUser.h"
#include "client/tasks/srcTaskTreeProc.h"
#include "client/tasks/srcTaskTreeView.h"
#include "platform/core/MemoryStream.h"
#include "tests/client/RecordingDetailRoles.h"
#include "tests/client/RoleGroupFixture.h"
#include "tests/peer/ProjectInfoGen.h"

#include <QHeaderView>
#include <QTest>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace taskuser {

// Rights strings with the rights at their 1-based positions.
inline std::string Rights(std::initializer_list<int> rights) {
    // An empty list of rights gives back NoRights unchanged.
    std::string s(NoRights);
    for (int right : rights) {
        // GetRightIndex counts from 1 and the string from 0, so index 12 sets s[11]. The index has
        // to lie between 1 and the length of NoRights.
        s[static_cast<size_t>(GetRightIndex(right) - 1)] = '1';
    }
    return s;
}

// The Permissions tab's row operations, as the project window lends them.
class TabItemOps : public TUserItemOps {
public:
    // Keeps references, not copies, so both trees and the login must outlive this object.
    TabItemOps(const TMessengerTree& users, TRoleGroupTree& groups, const TLoginIdentity& login)
        : users_(users)
        , groups_(groups)
        , login_(login) { }

    QTreeWidgetItem* AddUserItem(QTreeWidget* list, const TPrjUser& entry, bool checked) override {
        // The leading :: is needed here and in the methods below: the member of the same name
        // hides the free function inside the class.
        return ::AddUserItem(list, entry, checked, &users_, &groups_);
    }
    bool CanChangeUserPermission(const TPrjUser& entry) override {
        return ::CanChangeUserPermission(entry, login_);
    }
    void SetUserItemPermission(QTreeWidgetItem* item, const std::string& rights) override {
        ::SetUserItemPermission(item, rights, login_);
    }

private:
    const TMessengerTree& users_;
    TRoleGroupTree& groups_;
    const TLoginIdentity& login_;
};

// The task-tree window of the project: its containers by number and its project server.
class UsersCtrl : public TfrmCtrl {
public:
    // Ignores the project number, as the fixture holds one project at a time, and gives null for
    // an unknown container. TreeProc is dereferenced at once, so a tree must be attached first,
    // which Load does.
    TTaskInfo* FindTask(int32_t, int32_t taskNo) override {
        TTaskInfo* found = nullptr;
        TreeProc->FullTree().ForEach([&](TTaskFullNode* n) {
            if (n->Record() && n->Record()->No == taskNo) {
                found = n->Record();
                return false;
            }
            return true;
        });
        return found;
    }
    void GetPrjSvrInfo(TSvrInfo& svr) override { svr = server; }
    TSvrInfo server { "127.0.0.1", 1 };
};

// These numbers appear twice, in the trees the fixture fills and as member numbers in the
// project's entries. Change them here, so that both sides still match.
constexpr int32_t AliceNo = 7;
constexpr int32_t BobNo = 8;
constexpr int32_t CarolNo = 9;
constexpr int32_t AllUsersNo = 1;
constexpr int32_t ManagersNo = 10;

// Project 1: the root (0) with "Design" (1) and "Build" (2); "Walls" (4) below "Design".
// The root passes the whole company on; "Design" passes bob and carol on and keeps its own
// reader; "Walls" has bob, alice, the managers and a user nobody knows.
inline peer::ProjectInfo UsersProject() {
    // The root is not among the tasks; it exists through miniTreeRoot, and entries refer to it as
    // container 0. "Build" gets no entries of its own.
    peer::ProjectInfo info;
    info.project.name = "Apollo";
    info.project.ownerId = "alice";
    info.project.miniTreeRoot = true;
    const auto add = [&](int32_t no, int32_t parent, const char* name) {
        peer::ContainerSpec c;
        c.no = no;
        c.parentNo = parent;
        c.name = name;
        c.ownerId = "carol";
        info.tasks.push_back(c);
    };
    add(1, 0, "Design");
    add(2, 0, "Build");
    add(4, 1, "Walls");
    const std::string inherit = Rights({ trMR, trIR, trIP });
    // Each entry is container, member number, member type and rights. Bob stands in containers 0,
    // 1 and 4 with different rights, which lets the same name come from several levels. Member 99
    // matches no user that the fixture adds.
    info.entries = {
        { 0, AllUsersNo, etGroup, inherit },
        { 0, BobNo, etUser, Rights({ trTC }) },
        { 1, CarolNo, etUser, Rights({ trTC, trIP }) },
        { 1, BobNo, etUser, Rights({ trMR, trIP }) },
        { 1, AliceNo, etUser, Rights({ trMR }) },
        { 4, BobNo, etUser, Rights({ trIR }) },
        { 4, AliceNo, etUser, Rights({ trMR }) },
        { 4, ManagersNo, etGroup, Rights({ trMR }) },
        { 4, 99, etUser, Rights({ trMR }) },
    };
    return info;
}

class UsersListFixture {
public:
    // By default the login is Alice, a member of Managers and no administrator. Pass another
    // identity to see the list through other eyes.
    explicit UsersListFixture(TLoginIdentity login = { AliceNo, false, { ManagersNo } })
        : login_(std::move(login)) {
        picker.BindUserTree(users);
        auto staff = std::make_unique<TMessengerGroup>();
        staff->Name = "Staff";
        QTreeWidgetItem* group = users.AddGroup(nullptr, std::move(staff));
        for (auto [no, id, name] : { std::tuple { AliceNo, "alice", "Alice" },
                 std::tuple { BobNo, "bob", "Bob" }, std::tuple { CarolNo, "carol", "Carol" } }) {
            auto user = std::make_unique<TMessengerUser>();
            user->Number = no;
            user->UserID = id;
            user->Name = name;
            users.AddUser(group, std::move(user));
        }
        TRoleGroupTree& roles = picker.GetRoleGroupTree();
        roles.AddGroup(nullptr, MakeRoleGroup(0, 0, 0, "Roles"));
        roles.AddGroup(nullptr,
            MakeRoleGroup(AllUsersNo, AllUsersNo, 0, "All Users", { AliceNo, BobNo, CarolNo }));
        roles.AddGroup(nullptr, MakeRoleGroup(ManagersNo, ManagersNo, 0, "Managers", { AliceNo }));

        // Has to precede Load, which hands &svc_ to LoadProject.
        svc_.PrjNo = 1;
        svc_.MainPrjNo = 1;
        Load(UsersProject());
        ctrl.SetDetailWindow(&detail);
        detail.ctrlForm = &ctrl;
        detail.activeTab = RecordingDetailRoles::tabPermissions;

        tab.resize(700, 600);
        panel = new TTaskUsersPanel(&tab);
        // Built last, once the tree is loaded and the detail window knows its task window and
        // active tab.
        process = std::make_unique<TTaskUserProcess>(
            detail, *panel, TTaskUserServices { &ops, &picker, &copied, login_ });
        // Cell works from real widget geometry, so the tab is shown, and its exposure awaited,
        // before a test can click.
        tab.show();
        (void)QTest::qWaitForWindowExposed(&tab);
    }
    // Members are destroyed in reverse order, so ops, declared last, would go before process,
    // which was given its address. The explicit reset ends process while everything it was given
    // still exists.
    ~UsersListFixture() { process.reset(); }

    // Replaces the project shown; a test can call it again with a changed UsersProject.
    void Load(const peer::ProjectInfo& info) {
        plat::MemoryStream stream(info.Bytes());
        TStreamData record(stream);
        auto full = std::make_unique<TTaskFullTree>();
        // The project is loaded under an administrator login, not login_. The identity under test
        // reaches the list through the services and ops.
        TLoginIdentity admin;
        admin.IsAdmin = true;
        TTaskTreeProc::LoadProject(*full, &svc_, record, admin);
        proc_.TakeFullTree(std::move(full));
        ctrl.AttachTreeBuilder(&proc_);
        proc_.BuildMiniTree();
        proc_.BuildDisplayedTree(ctrl.DeepestLevel);
        // Comes after the build because it opens the rows present at that moment; "Walls" lies a
        // level below "Design".
        ctrl.tvCtrlTasks->expandAll();
    }

    // Makes the container current in the task tree, with the rights given.
    TTaskInfo* Select(int32_t no, std::string_view rights = AllRights) {
        TTaskInfo* task = ctrl.FindTask(1, no);
        // Set before the index changes, so that whatever reacts to the selection finds the new
        // rights. Each call overwrites the earlier rights, with AllRights when none are given. The
        // container must exist, as the task is not tested for null.
        task->Rights = rights;
        QModelIndex found;
        proc_.DisplayedTree().Tree().ForEach([&](TTaskViewNode* n) {
            if (n->Record() == task) {
                found = proc_.DisplayedTree().IndexOf(n);
                return false;
            }
            return true;
        });
        // If no displayed node matched, found is invalid and the tree ends up with no current row.
        // Selecting the row that is already current makes Qt report no change.
        ctrl.tvCtrlTasks->setCurrentIndex(found);
        return task;
    }

    QTreeWidget& list() { return *panel->lvUsers; }
    // Null when i is out of range, so the helpers built on it need an index from 0 to the row
    // count less one.
    QTreeWidgetItem* row(int i) { return list().topLevelItem(i); }
    TPrjUser& entry(int i) { return *EntryOfItem(row(i)); }
    // Each row as its name, "(own)" or "(inherited)".
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        for (int i = 0; i < list().topLevelItemCount(); ++i) {
            rows.push_back(Name(i) + (Own(i) ? " (own)" : " (inherited)"));
        }
        return rows;
    }
    // The container's list ticks its own rows.
    bool Own(int i) { return row(i)->checkState(ucName) == Qt::Checked; }
    // Gives a user's ID, such as "alice", not the display name "Alice", and a group's name. An
    // entry linked to neither makes std::get throw.
    std::string Name(int i) {
        const TPrjUser& e = entry(i);
        if (const auto* user = std::get_if<TMessengerUser*>(&e.Link)) {
            return (*user)->UserID;
        }
        return std::get<TRoleGroup*>(e.Link)->Name;
    }
    // One member can have an inherited and an own row, so the name alone is not enough. Returns
    // the first match, or -1, which must not be passed on as a row.
    int Find(const std::string& name, bool own) {
        for (int i = 0; i < list().topLevelItemCount(); ++i) {
            if (Name(i) == name && Own(i) == own) {
                return i;
            }
        }
        return -1;
    }
    // The centre of a right's cell in a row, in viewport coordinates.
    QPoint Cell(int i, int right) {
        // The header's viewport position already allows for horizontal scrolling. A section
        // starting at 200 and 24 wide gives x = 212.
        const QHeaderView* header = list().header();
        const int column = ucFirstRight + right;
        return { header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
            list().visualItemRect(row(i)).center().y() };
    }
    void Click(int i, int right) {
        // Sent to the viewport, since that is where item views take mouse input and what Cell's
        // coordinates refer to.
        QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, Cell(i, right));
    }
    // Focus on one row; further rows selected beside it.
    void Pick(int focused, std::initializer_list<int> others = {}) {
        list().clearSelection();
        // Goes before the others are selected: changing the current item can replace the
        // selection, while setSelected leaves the focus alone.
        list().setCurrentItem(row(focused));
        for (int i : others) {
            row(i)->setSelected(true);
        }
    }

    // Declared before users, which wraps its tvUser widget.
    TfrmSelectUser picker;
    TMessengerTree users { *picker.tvUser };
    RecordingDetailRoles detail;
    UsersCtrl ctrl;
    QWidget tab;
    // Owned by tab, its Qt parent, so it is not deleted here.
    TTaskUsersPanel* panel = nullptr;
    std::string copied;
    std::unique_ptr<TTaskUserProcess> process;

private:
    TLoginIdentity login_;
    TPrjSvc svc_;
    TTaskTreeProc proc_;

public:
    // Declared last because it binds to users, picker and login_, which must be constructed by
    // then.
    TabItemOps ops { users, picker.GetRoleGroupTree(), login_ };
};

} // namespace taskuser
