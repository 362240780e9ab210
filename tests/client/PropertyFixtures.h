#pragma once

// Containers of one project with a full tree, for the property dialogs' tests:
//   Apollo (0)
//     Design (1)
//       Docs (2)
//     Build (3)
// in project 12 of main project 10, owned by bob (9), plus a team task (project 12,
// container 5) that is not a tree container and names no main project.

#include "client/tasks/srcTaskTreeNodes.h"
#include "foundation/srcPrjDataTask.h"

#include <map>
#include <memory>
#include <string>

namespace proptest {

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

} // namespace proptest
