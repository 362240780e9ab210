#pragma once

#include "client/tasks/srcCalcPermission.h"
#include "foundation/Unit_Strm.h"
#include "foundation/srcPrjData.h"

#include <QPointer>

#include <cstdint>
#include <memory>

class TfrmCtrl;

// One entry of the task clipboard: a container or a log with its own copy of the record.
class TTaskClipItem : public TMemTreeNode {
public:
    // Keeps the reference and a copy of the stream (none: no record).
    TTaskClipItem(void* reference, const TStreamData* stream);

    TTaskClipItem* FirstItem() const { return static_cast<TTaskClipItem*>(FirstChild()); }
    TTaskClipItem* NextItem() const { return static_cast<TTaskClipItem*>(NextSibling()); }
    TTaskClipItem* NextItemInOrder() const { return static_cast<TTaskClipItem*>(NextInOrder()); }

    // Not owned: the container's full-tree node, a container record or a log header, by the
    // clipboard's kind. Cleared when the source may free it while the item lives on.
    void* Reference = nullptr;
    // The serialized record, or none.
    std::unique_ptr<TStreamData> Record;
};

// The program's one clipboard of containers and logs. GUI thread only.
class TTaskClipBoard {
public:
    static constexpr uint8_t ckContainersCut = 0;
    static constexpr uint8_t ckContainersCopied = 1;
    static constexpr uint8_t ckLogsCut = 2;
    static constexpr uint8_t ckLogsCopied = 3;

    TTaskClipBoard();
    ~TTaskClipBoard();
    TTaskClipBoard(const TTaskClipBoard&) = delete;
    TTaskClipBoard& operator=(const TTaskClipBoard&) = delete;

    // Empties the content and the source; the kind stays.
    void Clear();
    bool IsEmpty() const { return !root_->HasChildren(); }
    bool HoldsContainers() const { return Kind == ckContainersCut || Kind == ckContainersCopied; }
    bool HoldsLogs() const { return Kind == ckLogsCut || Kind == ckLogsCopied; }
    TTaskClipItem* First() const { return root_->FirstItem(); }
    TTaskClipItem* Root() const { return root_.get(); }

    // The window reloads or goes. Copied containers stay (pasting them reads only the
    // records), but no longer point into the window; anything else is cleared.
    void ForgetSource(const TfrmCtrl* window);
    // The full-tree node goes with its container: copies no longer point at it, a cut
    // that held it is cleared, as when its window goes; so are logs taken from it.
    void ForgetNode(const void* node);
    // Whether the clipboard holds containers of that project with that number.
    bool Contains(int32_t prjNo, int32_t taskNo);
    // A deep copy of the other's source, project, kind and items.
    void Assign(TTaskClipBoard& other);

    void Lock() { locked_ = true; }
    void Unlock() { locked_ = false; }
    bool IsLocked() const { return locked_; }

    // Gone windows read as none.
    QPointer<TfrmCtrl> SourceWindow;
    TPrjSvc Project;
    uint8_t Kind = ckContainersCut;

private:
    static void CopyItems(const TTaskClipItem& from, TTaskClipItem& to);

    bool locked_ = false;
    std::unique_ptr<TTaskClipItem> root_;
};

// Created by the main window at start-up, cleared at sign-out.
extern std::unique_ptr<TTaskClipBoard> TaskClipBoard;
