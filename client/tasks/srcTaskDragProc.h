#pragma once

#include "client/tasks/srcTaskTreeNodes.h"

#include <QPoint>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QMenu;
class QTreeView;
class TSockThread;
class TStreamData;
class TTaskClipBoard;
class TTaskClipItem;
class TTaskLogDragProc;
class TTaskTreeView;
class TfrmTaskControl;

// Copy and cut need MR, IR and AD; a cut also TM, TD, MC, ID and IM.
bool HasClipRights(std::string_view rights, uint8_t kind);
// The warning about the containers a cut (kind 0) or copy (kind 1) left out; empty for none.
std::string ClipRefusalText(uint8_t kind, const std::string& firstName, int refusedCount);

// One container of a move request.
class TTaskAddrInfo {
public:
    virtual ~TTaskAddrInfo() = default;
    virtual void WriteToStream(TStreamData& data) const;
    virtual void ReadFromStream(TStreamData& data);

    int32_t TaskNo = 0;
    std::string TaskName;
    std::string NamePath; // followed by "\"
    std::string NoPath; // followed by "|"
};

// A move of containers, as (8,16) names it.
struct TMoveRequest {
    int32_t SrcPrjNo = 0;
    int32_t TargetPrjNo = 0;
    // The nearest container from the new parent up that copies its owner; none: no donor.
    const TTaskBase* OwnerDonor = nullptr;
    const TTaskFullNode* NewParent = nullptr;
    int32_t ParentNo = 0;
    int32_t Order = 0;
    std::vector<TTaskFullNode*> List;
};
// The parameters of (8,16). False, writing nothing useful, when the new parent's number or
// name path would not fit the short strings that carry them.
bool WriteMoveRequest(TStreamData& params, const TMoveRequest& move);

// The container moves and the task clipboard of one project window: drops on the displayed
// tree, the move menu, Move Up and Down, Cut, Copy and Paste. GUI thread, but for the
// worker steps, which read only what was composed for them before the run.
class TTaskDragProc {
public:
    static constexpr uint8_t ppUp = 0;
    static constexpr uint8_t ppDown = 1;
    static constexpr uint8_t ppSub = 2;

    explicit TTaskDragProc(TfrmTaskControl* window);
    ~TTaskDragProc();
    TTaskDragProc(const TTaskDragProc&) = delete;
    TTaskDragProc& operator=(const TTaskDragProc&) = delete;

    // Containers of the source view dropped at pos (viewport coordinates) of the target view.
    void DropContainers(TTaskTreeView* target, TTaskTreeView* source, QPoint pos);
    // A drop from a tree view on this window's displayed tree, allowed only in order sort.
    void DropFromTree(QTreeView* source, QPoint pos);
    bool MoveAbove();
    bool MoveBelow();
    bool MoveInto();
    void MoveUp();
    void MoveDown();
    // Kinds 0 cut and 1 copy.
    void CopyToClipboard(uint8_t kind);
    void PasteCut(uint8_t position);
    void PasteCopy(uint8_t position);

    // Inner steps.
    void CollectSelection(const TTaskTreeView& source);
    bool PerformMove();
    bool IsOwnPlace(const TTaskFullNode* target, const TTaskFullNode* moved, bool upward);
    bool CanMoveInto(const TTaskFullNode* newParent, const TTaskFullNode* moved);
    bool CheckNotDescendant(const TTaskFullNode* newParent, const TTaskFullNode* moved);
    // The item a copied container hangs below: from the last added item up, the first whose
    // container is an ancestor of the node; the root when none is.
    static TTaskClipItem* FindParentItem(
        TTaskClipItem* lastAdded, const TTaskFullNode* node, TTaskClipItem* root);

    // The move menu of a drop.
    QMenu* popTaskMove;
    QAction* miMoveUp;
    QAction* miMoveDown;
    QAction* miMoveSub;

    uint8_t PastePosition = ppUp;
    const TTaskFullNode* NewParent = nullptr;
    int32_t NewParentNo = 0;
    int32_t OrderValue = 0;

private:
    // What the paste worker reads: composed on the GUI thread before the run.
    struct TPasteJob;

    TTaskLogDragProc& state() const;
    // The full-tree node of the drag state's target; none without one.
    TTaskFullNode* targetNode() const;
    std::vector<TTaskFullNode*> listed() const;
    bool moveBeside(bool upward);
    void moveNeighbour(bool upward);
    void sendMove(const TStreamData& params, int32_t prjNo, TSockThread* thread) const;
    bool pasteItems(const TPasteJob& job, const TTaskClipItem& item, uint8_t position,
        int32_t order, int32_t parentNo, const std::string& namePath, const std::string& numberPath,
        TStreamData& scratch, TSockThread* thread) const;

    TfrmTaskControl* window_;
    // The window the move menu gives the activation back to, and whether an item was chosen.
    QPointer<TfrmTaskControl> menuHome_;
    bool menuChosen_ = false;
};
