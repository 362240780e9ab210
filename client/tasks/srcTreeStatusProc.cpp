/*
 * Carries selection, collapsed nodes and scroll position across a rebuild of the tree. Nodes are
 * recorded by their team, user, container and project numbers, since the node objects themselves
 * do not last. Saving must come before the rebuild and restoring after it, and one save serves one
 * restore, because restoring empties the record.
 */
#include "client/tasks/srcTreeStatusProc.h"

#include "client/tasks/srcTaskTreeView.h"
#include "client/tasks/srcTeams.h"

#include <QItemSelectionModel>

std::optional<TSelectedData> TSelectedData::Of(const TTaskViewNode& node) {
    TSelectedData data;
    if (const auto* task = dynamic_cast<const TTeamTask*>(node.Item)) {
        data.Kind = 2;
        data.A = task->No;
        // A container without a member gets -1. Fields a kind does not use keep -1 as well, so
        // Matches can compare all of them for every kind.
        data.B = task->Member ? task->Member->UserNo : -1;
        data.C = task->PrjNo;
    } else if (const auto* member = dynamic_cast<const TTeamMember*>(node.Item)) {
        data.Kind = 1;
        data.A = member->TeamNo;
        data.B = member->UserNo;
    } else if (const auto* team = dynamic_cast<const TTeam*>(node.Item)) {
        data.Kind = 0;
        data.A = team->TeamNo;
    } else {
        return std::nullopt;
    }
    data.Selected = node.Selected;
    data.Expanded = node.Expanded;
    return data;
}

bool TSelectedData::Matches(const TTaskViewNode& node) const {
    const std::optional<TSelectedData> other = Of(node);
    return other && other->Kind == Kind && other->A == A && other->B == B && other->C == C;
}

void TTreeStatusProc::Clear() {
    items_.clear();
    top_.reset();
}

void TTreeStatusProc::SaveMarks(const TTaskViewTree& tree, const TTaskViewNode* top) {
    Clear();
    tree.ForEach([this](TTaskViewNode* node) {
        // Only nodes that are selected, or collapsed with children, are recorded. Any other node
        // keeps the marks the rebuild gives it.
        if (node->Selected || (node->HasChildren() && !node->Expanded)) {
            if (auto data = TSelectedData::Of(*node)) {
                items_.push_back(*data);
            }
        }
        return true;
    });
    if (top) {
        if (auto data = TSelectedData::Of(*top)) {
            top_ = std::make_unique<TSelectedData>(*data);
        }
    }
}

void TTreeStatusProc::Save(TTaskTreeView& view) {
    TTaskTreeModel* model = view.TaskModel();
    if (!model) {
        Clear();
        return;
    }
    // Point (1,1) of the viewport lies in the top visible row.
    SaveMarks(model->Tree(), TTaskTreeModel::NodeOf(view.indexAt(QPoint(1, 1))));
}

TTaskViewNode* TTreeStatusProc::RestoreMarks(TTaskViewTree& tree) {
    TTaskViewNode* top = nullptr;
    tree.ForEach([&](TTaskViewNode* node) {
        const auto found = std::find_if(items_.begin(), items_.end(),
            [node](const TSelectedData& data) { return data.Matches(*node); });
        if (found != items_.end()) {
            node->Selected = found->Selected;
            node->Expanded = found->Expanded;
            // Each record is used once, and those left over after the walk are the nodes no longer
            // found, which the second pass needs.
            items_.erase(found);
        }
        if (!top && top_ && top_->Matches(*node)) {
            top = node;
        }
        return true;
    });
    // A selected container that no longer shows under its member (its owner changed) stays
    // selected where it shows now.
    for (const TSelectedData& data : items_) {
        // The member is left out of this comparison: container 7 of project 2, saved under user 5,
        // is selected where it now shows under user 9. Its expanded mark is not carried over.
        if (data.Kind == 2 && data.Selected) {
            tree.ForEach([&data](TTaskViewNode* node) {
                const std::optional<TSelectedData> shown = TSelectedData::Of(*node);
                const bool moved = shown && shown->Kind == 2 && shown->A == data.A
                    && shown->C == data.C;
                node->Selected = node->Selected || moved;
                return !moved;
            });
        }
    }
    Clear();
    return top;
}

void TTreeStatusProc::Restore(TTaskTreeView& view) {
    TTaskTreeModel* model = view.TaskModel();
    if (!model) {
        Clear();
        return;
    }
    model->BeginUpdate();
    TTaskViewNode* top = RestoreMarks(model->EditTree());
    model->EndUpdate();
    TTaskViewNode* current = nullptr;
    model->Tree().ForEach([&](TTaskViewNode* node) {
        if (node->Selected) {
            // Later nodes overwrite earlier ones, so the last selected node visited becomes
            // current.
            current = node;
        }
        return true;
    });
    if (current) {
        // Indexes are taken only after EndUpdate, as one made before a model change may no longer
        // hold. NoUpdate keeps the restored multiple selection.
        view.selectionModel()->setCurrentIndex(model->IndexOf(current), QItemSelectionModel::NoUpdate);
    }
    if (top) {
        view.scrollTo(model->IndexOf(top), QAbstractItemView::PositionAtTop);
    }
}
