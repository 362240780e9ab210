#pragma once

#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QPoint>

#include <functional>

class QTreeView;

// Where a point of a displayed row lies: the indentation left of the node, its icon, or
// its text (and the Owner column).
enum class TRowZone { None, Indent, Icon, Text };
TRowZone RowZoneAt(int x, int indent, int level, int iconWidth);
// Whether x lies in the indentation cell just left of a node below the top level, where
// its plus/minus box is drawn.
bool InExpandBox(int x, int indent, int level);

// The mouse rules of the displayed tree: a press selects only on the text, a plain click
// leaves one row, a drag starts after more than 10 pixels without Shift or Ctrl, a double
// click toggles only right of the icon. GUI thread.
class TTreeSelectionProc {
public:
    static constexpr int DragDistance = 10;

    explicit TTreeSelectionProc(int iconWidth = 16);

    // Forgets the remembered selection.
    void Reset();
    void Remember(const QTreeView& tree);
    bool IsUnchanged(const QTreeView& tree) const;

    void DblClick(QTreeView& tree, QPoint pos);
    void MouseDown(
        QTreeView& tree, Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos);
    void MouseMove(QTreeView& tree, Qt::MouseButtons buttons, QPoint pos);
    // The node under a right click (selected unless it lies in the indentation).
    QModelIndex MouseUp(
        QTreeView& tree, Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos);
    void EndDrag();
    // A press or double click on a node's plus/minus box opens or closes the node, as the
    // tree control does by itself; whether it did.
    static bool ToggleAtBox(QTreeView& tree, QPoint pos);

    // The drag begins; the window starts it. The tracker ends it when it is no longer armed.
    std::function<void()> OnStartDrag;
    std::function<void()> OnEndDrag;
    // The row's name for the hint, empty when the row holds no container.
    std::function<QString(const QModelIndex&)> HintText;

    bool Dragging = false;
    bool Armed = false;
    bool Guard = false;
    Qt::KeyboardModifiers Shift;
    int X = 0;
    int Y = 0;

private:
    TRowZone zoneAt(const QTreeView& tree, QPoint pos, QModelIndex* index) const;
    // Selects as a press with that shift state does; a row left selected but not current
    // becomes current and stays selected.
    static void selectWithShift(
        QTreeView& tree, const QModelIndex& index, Qt::KeyboardModifiers shift);
    void setHint(QTreeView& tree, const QString& text);
    void endDragIfDisarmed();

    int iconWidth_;
    QPersistentModelIndex rememberedNode_;
    int rememberedCount_ = 0;
    QString hint_;
};
