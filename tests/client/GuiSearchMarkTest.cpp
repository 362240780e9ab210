/*
 * Runs a keyword search over a small task tree and marks the model with the result while a view is
 * already attached. The view must open the branch that leads to the hit, and the model must report
 * a match for the hit and a plain state for the other nodes checked.
 */
#include "client/tasks/srcSearchPrjOption.h"
#include "client/tasks/srcTaskTreeModel.h"
#include "client/tasks/srcTaskTreeView.h"
#include "foundation/TaskRights.h"
#include "foundation/srcPrjDataTask.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

TEST(GuiSearchMark, AViewShowsTheMarksOfItsModel) {
    TPrjSvc svc;
    // Nodes are given raw pointers, so this vector owns the infos and is declared before the model
    // to outlive it.
    std::vector<std::unique_ptr<TTaskInfo>> records;
    const auto record = [&](const char* name) {
        records.push_back(std::make_unique<TTaskInfo>(&svc));
        records.back()->Name = name;
        return records.back().get();
    };
    TTaskTreeModel model(2);
    TTaskViewNode* root = model.AddNode(nullptr, record("works"), tnsMarked, false);
    TTaskViewNode* office = model.AddNode(root, record("office"), tnsMarked, false);
    TTaskViewNode* plan = model.AddNode(office, record("roof plan"), tnsMarked, false);
    TTaskViewNode* garden = model.AddNode(root, record("garden"), tnsMarked, false);
    TTaskTreeView view;
    view.SetTaskModel(&model);
    view.show();
    EXPECT_FALSE(view.isExpanded(model.IndexOf(office)));

    TSearchPrjOption option("alice");
    option.TaskOption.Keywords = { "roof" };
    option.Evaluate();
    option.MarkTree(model);

    EXPECT_TRUE(view.isExpanded(model.IndexOf(root)));
    EXPECT_TRUE(view.isExpanded(model.IndexOf(office)));
    const auto state = [&](TTaskViewNode* n) {
        return model.data(model.IndexOf(n), TTaskTreeModel::StateIndexRole).toInt();
    };
    EXPECT_EQ(state(plan), tnsMatch);
    // The parent of a hit is opened but stays plain, since its own name lacks the keyword.
    EXPECT_EQ(state(office), tnsPlain);
    EXPECT_EQ(state(garden), tnsPlain);
}
