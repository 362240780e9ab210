#pragma once

// Containers of one project with a full tree, for the property dialogs' tests:
//   Apollo (0)
//     Design (1)
//       Docs (2)
//     Build (3)
// in project 12 of main project 10, owned by bob (9), in status-icon mode, plus a team task
// (project 12, container 5) that is not a tree container and names no main project.

#include "client/session/MessengerTreeRoleGroup.h"
#include "client/session/MessengerTreeView.h"
#include "client/session/srcTaskClassID.h"
#include "client/tasks/srcTaskTreeNodes.h"
#include "client/tasks/srcTeams.h"
#include "client/tasks/srcUserIcons.h"
#include "foundation/Unit_Strm.h"
#include "foundation/srcPrjDataTask.h"
#include "tests/client/ConfigRecordBytes.h"

#include <QTreeWidget>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace proptest {

// Task classes: none, "Design" and "Review" sharing one field group, "Build" with its own,
// "Plain" without one.
class Classes {
public:
    Classes() {
        auto add = [this](const char* name, std::shared_ptr<TFormulaFieldGroup> group) {
            auto cls = std::make_unique<TTaskClassID>();
            cls->Name = name;
            cls->FieldGroup = std::move(group);
            list.Add(std::move(cls));
        };
        add("", nullptr);
        add("Design", shared_);
        add("Review", shared_);
        add("Build", std::make_shared<TFormulaFieldGroup>());
        add("Plain", nullptr);
    }
    const TTaskClassID* operator[](const char* name) const { return list.FindByName(name); }

    TTaskClassIDList list;

private:
    std::shared_ptr<TFormulaFieldGroup> shared_ = std::make_shared<TFormulaFieldGroup>();
};

class Project {
public:
    Project() {
        svc_.PrjNo = 12;
        svc_.MainPrjNo = 10;
        TTaskFullNode* root = add(nullptr, 0, "Apollo");
        TTaskFullNode* design = add(root, 1, "Design");
        add(design, 2, "Docs");
        add(root, 3, "Build");
        team.PrjNo = 12;
        team.No = 5;
        team.Name = "Team";
        team.OwnerNo = 9;
        team.OwnerID = "bob";
    }
    TTaskInfo& operator[](const std::string& name) { return *byName_.at(name); }

    TTeamTaskData team;

private:
    TTaskFullNode* add(TTaskFullNode* parent, int32_t no, const std::string& name) {
        auto record = std::make_unique<TTaskInfo>(&svc_);
        record->No = no;
        record->Name = name;
        record->OwnerNo = 9;
        record->OwnerID = "bob";
        record->StatusIconMode = true;
        TTaskInfo* raw = record.get();
        TTaskFullNode* node = tree_.Add(parent, false, std::move(record));
        raw->FullTreeNode = node;
        byName_[name] = raw;
        return node;
    }

    TPrjSvc svc_;
    TTaskNodeTree<TTaskFullNode> tree_;
    std::map<std::string, TTaskInfo*> byName_;
};

// The organisation: alice (7, signed in), carol (8), bob (9). Role groups: Company > Dev (5) >
// Leads (7), Company > Sales (9) > Leads again (an alias).
class Organisation {
public:
    Organisation()
        : users(view)
        , groups(&groupView) {
        auto staff = std::make_unique<TMessengerGroup>();
        staff->Name = "Staff";
        QTreeWidgetItem* node = users.AddGroup(nullptr, std::move(staff));
        for (auto [no, id, name, presence] :
            std::vector<std::tuple<int, const char*, const char*, uint8_t>> {
                { 7, "alice", "Alice", psAvailable }, { 8, "carol", "Carol", psAway },
                { 9, "bob", "Bob", psNotSignedIn } }) {
            auto user = std::make_unique<TMessengerUser>();
            user->Number = no;
            user->UserID = id;
            user->Name = name;
            user->Presence = presence;
            users.AddUser(node, std::move(user));
        }
        TStreamData record;
        record.WriteWordByName(1, "VER");
        const std::vector<std::tuple<int, int, int, int, const char*>> nodes {
            { 0, 0, 0, 0, "Company" }, { 1, 5, 5, 0, "Dev" }, { 2, 7, 7, 5, "Leads" },
            { 1, 9, 9, 0, "Sales" }, { 2, 12, 7, 9, "Leads" }
        };
        record.WriteIntegerByName(static_cast<int32_t>(nodes.size()), "CNT");
        for (auto [level, nodeNo, groupNo, parentNo, name] : nodes) {
            plat::MemoryStream bytes;
            TStreamData entry(bytes);
            entry.WriteInteger(level);
            entry.WriteInteger(nodeNo);
            entry.WriteInteger(groupNo);
            entry.WriteInteger(parentNo);
            entry.WriteLongString(name);
            entry.WriteInteger(0);
            record.WriteStream(bytes);
        }
        groups.LoadFromStream(record);
    }

    // Teams "Team 10" (bob, alice) and "Team 9" (carol and user 99, who is unknown);
    // coordinators bob and carol, alice last.
    void LoadTeams(TTeams& teams) {
        const std::string teamRecords = recbytes::Int(2, "TEAM_CNT") + recbytes::Int(3)
            + recbytes::Str("Team 10") + recbytes::Int(1) + recbytes::Str("Team 9")
            + recbytes::Int(4, "MEMBER_CNT") + recbytes::Int(3) + recbytes::Int(9)
            + recbytes::Int(3) + recbytes::Int(7) + recbytes::Int(1) + recbytes::Int(8)
            + recbytes::Int(1) + recbytes::Int(99);
        TStreamData reply;
        reply.Stream().SetBytes(recbytes::Sub(teamRecords, "TEAMS")
            + recbytes::Sub(
                recbytes::Int(2, "CNT") + recbytes::Int(9) + recbytes::Int(8), "COORDINATORS"));
        teams.ReadFromReply(reply, { &users, users.FindUser(7), 7, true });
    }

    QTreeWidget view;
    TMessengerTree users;
    QTreeWidget groupView;
    TRoleGroupTree groups;
    plat::ImageList icons = MakeUserIconList();
};

} // namespace proptest
