#pragma once

#include "client/tasks/srcTaskTreeNodes.h"
#include "platform/ui/ImageList.h"

#include <QColor>
#include <QStyledItemDelegate>

#include <functional>
#include <string>

class TDetailWindowRoles;

// What the window tells about a row besides its node.
struct TTaskRowWindowState {
    bool HasDetail = true; // no detail window: nothing is drawn
    bool LogsTabActive = false;
    bool Counted = false; // the filter counts the node as a match
};

// The window's part of a displayed row: none without a detail window; bold needs its Logs
// tab active.
TTaskRowWindowState RowWindowState(const TDetailWindowRoles* detail, bool counted);

// Everything a row's look depends on.
struct TTaskRowInput {
    const TTaskInfo* Task = nullptr;
    bool Mini = false; // a mini-tree row, else a displayed row
    bool TopLevel = true;
    int StateIndex = -1;
    bool Current = false;
    bool Selected = false; // in the multi-selection
    bool DropTarget = false;
    TTaskRowWindowState Window;
};

// How a row is drawn; colours are record colour values (0x00BBGGRR).
struct TTaskRowLook {
    bool Draw = false;
    bool Bold = false;
    bool Underline = false;
    bool TreeLines = false;
    int32_t BandColor = 0xFFFFFF; // left of the text: the record's background
    int32_t FontColor = 0;
    int32_t BrushColor = 0xFFFFFF; // behind the text and the Owner column
    int Image = -1; // container image list, -1 none
    bool Faded = false;
    bool Overlay = false;
    std::string ClassID; // drawn bold before the caption; empty none
    std::string Caption;
    std::string Owner; // empty: nothing in the Owner column
    int TextOffset = 3; // from the text's left edge (before the class id's width)
};

constexpr int32_t DropTargetBrush = 0x808080;
constexpr int32_t DropTargetFont = 0xFFFFFF;
constexpr int32_t CurrentBrush = 0x6A240A; // RGB(10, 36, 106)
constexpr int32_t SelectedBrush = 0xD3A46D; // RGB(109, 164, 211)

TTaskRowLook DecideTaskRow(const TTaskRowInput& input);

// Draws the rows of the displayed tree (Name and Owner) or of the mini-tree from the
// decision above. The view draws the band left of the text through PaintBand.
class TTaskRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using WindowStateSource = std::function<TTaskRowWindowState(const TTaskViewNode*)>;

    TTaskRowDelegate(bool mini, const plat::ImageList& taskIcons, const plat::ImageList& overlays,
        QAbstractItemView* view);

    void SetWindowState(WindowStateSource source) { windowState_ = std::move(source); }
    void SetDropTarget(const TTaskViewNode* node) { dropTarget_ = node; }
    const TTaskViewNode* DropTarget() const { return dropTarget_; }

    TTaskRowInput InputFor(const QModelIndex& index) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;
    // One cell of a displayed row (Name or Owner), one mini-tree row.
    void DrawTaskNode(QPainter& painter, const QStyleOptionViewItem& option,
        const QModelIndex& index, const TTaskRowLook& look) const;
    void DrawMiniNode(
        QPainter& painter, const QStyleOptionViewItem& option, const TTaskRowLook& look) const;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The indentation band of a row with its connector lines.
    virtual void PaintBand(
        QPainter& painter, const QRect& band, const QModelIndex& index, int indent) const;

private:
    void paintName(QPainter& p, const QStyleOptionViewItem& option, const TTaskRowLook& look) const;
    void paintOwner(
        QPainter& p, const QStyleOptionViewItem& option, const TTaskRowLook& look) const;

    bool mini_;
    const plat::ImageList& taskIcons_;
    const plat::ImageList& overlays_;
    QAbstractItemView* view_;
    WindowStateSource windowState_;
    const TTaskViewNode* dropTarget_ = nullptr;
};
