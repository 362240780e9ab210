#pragma once

#include "foundation/srcPrjData.h"

#include <QStyledItemDelegate>

#include <memory>
#include <string>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

namespace plat {
class ImageList;
}

// A project a search window may search in, with whether the search takes it.
class TSearchPrjData : public TPrjData {
public:
    bool Selected = false;
};

// Every project a search window may search in, in the order the server sent them.
class TSearchPrjList {
public:
    void Clear() { items_.clear(); }
    TSearchPrjData* Add(std::unique_ptr<TSearchPrjData> item);
    int Count() const { return static_cast<int>(items_.size()); }
    // None outside the list.
    TSearchPrjData* GetItem(int index) const;
    int SelectedCount() const;
    void SetAllSelected(bool value);
    void SelectAll() { SetAllSelected(true); }
    // The first with the number, none when no project has it.
    TSearchPrjData* FindByProjectNo(int32_t prjNo) const;

private:
    std::vector<std::unique_ptr<TSearchPrjData>> items_;
};

// A project row of a list view: disabled projects silver and struck out, a child project
// indented by one image, the state text centred in the second column. One cell a call.
void DrawProjectItem(QPainter& painter, const QStyleOptionViewItem& option, int column,
    const QTreeWidget& listView, const QTreeWidgetItem& row, const plat::ImageList& images);

// The row's project, none for a row without one.
TPrjData* ProjectOfItem(const QTreeWidgetItem* row);
void SetProjectOfItem(QTreeWidgetItem& row, TPrjData* project);

// Paints whole rows of a project list through DrawProjectItem.
class TProjectItemDelegate : public QStyledItemDelegate {
public:
    TProjectItemDelegate(const plat::ImageList& images, QTreeWidget& listView);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;

private:
    const plat::ImageList& images_;
    QTreeWidget& listView_;
};

class TSockThread;

// Worker routine: the searchable projects from the server (11,1), handed to the list on the
// GUI thread. Without linked projects nothing is asked and the list stays empty.
void LoadSearchProjects(
    TSockThread* thread, TSearchPrjList& list, bool isAdmin, const std::string& linkedPrjNos);
