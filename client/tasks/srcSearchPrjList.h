#pragma once

#include "foundation/srcPrjData.h"

#include <QStyledItemDelegate>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;
class TSockThread;
class TStreamData;

namespace plat {
class ImageList;
}

// A project a search window may search in, with whether the search takes it.
class TSearchPrjData : public TPrjData {
public:
    bool Selected = false;
};

// Every project a search window may search in, unpaged, in the order the server sent them;
// refilled by each reload of the window.
class TSearchPrjList {
public:
    // Worker body: (11,1) on the thread's server. Administrators ask for every project; other
    // users for the projects their favourites link to (numbers joined with ","). Without
    // any link nothing is asked and the list stays empty, for administrators too. The values are
    // taken on the GUI thread; the list itself changes only there, as rows may show its projects.
    void Load(TSockThread* thread, bool admin, const std::string& linkedProjectNumbers);

    void Clear() { items_.clear(); }
    TSearchPrjData* Add(std::unique_ptr<TSearchPrjData> item);
    int Count() const { return static_cast<int>(items_.size()); }
    // None outside the list.
    TSearchPrjData* GetItem(int index) const;
    int SelectedCount() const;
    void SetAllSelected(bool value);
    void SelectAll() { SetAllSelected(true); }
    // The first with that number; none without.
    TSearchPrjData* FindByProjectNo(int32_t prjNo) const;

private:
    std::vector<std::unique_ptr<TSearchPrjData>> items_;
};

// The (11,1) parameters.
void WriteSearchProjectsRequest(TStreamData& params, bool admin, const std::string& linkedNumbers);
// The records of a status-1 reply; false when "TOTAL" counts more than it holds.
bool ReadSearchProjectsReply(TStreamData& reply, TSearchPrjList& list);

// The row's project, none for a row without one.
TPrjData* ProjectOfItem(const QTreeWidgetItem* row);
void SetProjectOfItem(QTreeWidgetItem& row, TPrjData* project);

// Paints whole rows of a project list view through DrawProjectItem.
class TProjectItemDelegate : public QStyledItemDelegate {
public:
    TProjectItemDelegate(const plat::ImageList& images, QTreeWidget& listView);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;

private:
    const plat::ImageList& images_;
    QTreeWidget& listView_;
};
