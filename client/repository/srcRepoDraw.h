#pragma once

#include "client/repository/srcRepoFileList.h"

#include <QColor>
#include <QStyledItemDelegate>

#include <functional>

class QAbstractItemView;
class QTreeView;
class TRepoDirInfo;

// The text colour of a directory node: a root silver while inactive, else black; a paired
// directory white when selected, else black; an unpaired one aqua when selected, else blue.
QColor RepoNodeTextColor(const TRepoDirInfo& dir, bool selected);

// The text and background colours of a file-list row: files by SyncStatus (0 blue, 1 red,
// 2 black; aqua, fuchsia and white on $6A240A when selected), prefix rows black on
// $C6ECFF or in the highlight colours.
struct TRepoRowColors {
    QColor Text;
    QColor Background;
};
TRepoRowColors RepoFileRowColors(const TRepoFileRow& row, bool selected);

// The container images of the prefix rows, and the overlay marking an expiration.
const plat::ImageList& RepoTaskImages();
const plat::ImageList& RepoOverlayImages();

// In-place editing of a node or a file name: it starts only where MayEdit allows it, and
// the edited text goes to OnEdited, never into the model: the rename decides the name.
class TRepoGatedDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;
    void setModelData(
        QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    std::function<bool(const QModelIndex&)> MayEdit;
    std::function<void(const QModelIndex&, const QString&)> OnEdited;
};

// Both visible trees' nodes: the image by pairing and reload state (the current node's
// own), the expiration overlay, the label in the node's colours, underlined for a filter
// match.
class TRepoTreeDelegate : public TRepoGatedDelegate {
    Q_OBJECT
public:
    TRepoTreeDelegate(QTreeView* tree, bool local);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QTreeView* tree_;
    bool local_;
};

// The rows of both file lists, drawn by hand: status or container image, and the cells in
// the row's colours.
class TRepoFileRowDelegate : public TRepoGatedDelegate {
    Q_OBJECT
public:
    TRepoFileRowDelegate(QTreeView* list, const TRepoFileListModel& model);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;
    // An image high and one more: scroll positions are kept in rows of that height.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QTreeView* list_;
    const TRepoFileListModel& model_;
};

// DrawRepoTreeNode: one node's row of a visible tree, from the left edge of its cell.
void DrawRepoTreeNode(QPainter& painter, const QRect& cell, const QFont& font,
    const TRepoDirInfo& dir, bool local, int state, bool current, bool selected,
    const QColor& background);
