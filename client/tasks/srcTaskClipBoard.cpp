/*
 * Holds cut or copied containers and logs as a tree of items, each with its own copy of the
 * serialized record. Reference points back into the source without owning anything there, so the
 * Forget methods must run before the source frees those objects. Depending on the kind, they null
 * the pointers or clear the content.
 */
#include "client/tasks/srcTaskClipBoard.h"

#include "client/tasks/srcCtrl.h"
#include "client/tasks/srcTaskTreeNodes.h"
#include "foundation/srcPrjDataTask.h"

std::unique_ptr<TTaskClipBoard> TaskClipBoard;

TTaskClipItem::TTaskClipItem(void* reference, const TStreamData* stream)
    : Reference(reference) {
    // Without a stream Record stays null, and Contains skips such an item.
    if (stream) {
        Record = std::make_unique<TStreamData>();
        Record->Assign(stream);
    }
}

TTaskClipBoard::TTaskClipBoard()
    : root_(std::make_unique<TTaskClipItem>(nullptr, nullptr)) {
    Clear();
}

TTaskClipBoard::~TTaskClipBoard() {
    Clear();
}

void TTaskClipBoard::Clear() {
    SourceWindow = nullptr;
    Project.Clear();
    root_->ClearChildren();
}

void TTaskClipBoard::ForgetSource(const TfrmCtrl* window) {
    if (SourceWindow.data() != window) {
        return;
    }
    if (Kind != ckContainersCopied) {
        Clear();
        return;
    }
    for (TTaskClipItem* item = First(); item; item = item->NextItemInOrder()) {
        item->Reference = nullptr;
    }
}

void TTaskClipBoard::ForgetNode(const void* node) {
    if (!node) {
        return;
    }
    if (HoldsLogs()) {
        // Logs name the container they were cut or copied from.
        const TTaskClipItem* container = First();
        // The node is read here, so it must still exist when this is called.
        if (container && container->Reference == static_cast<const TTaskFullNode*>(node)->Record()) {
            Clear();
        }
        return;
    }
    bool held = false;
    for (TTaskClipItem* item = First(); item; item = item->NextItemInOrder()) {
        if (item->Reference == node) {
            item->Reference = nullptr;
            held = true;
        }
    }
    // Clearing waits until the walk is over, since it frees the items being walked.
    if (held && Kind == ckContainersCut) {
        Clear();
    }
}

bool TTaskClipBoard::Contains(int32_t prjNo, int32_t taskNo) {
    if (IsEmpty() || HoldsLogs() || prjNo != Project.PrjNo) {
        return false;
    }
    // The earlier state is put back at the end, so a caller that already holds the lock keeps it.
    const bool wasLocked = locked_;
    Lock();
    bool found = false;
    for (TTaskClipItem* item = First(); item && !found; item = item->NextItemInOrder()) {
        if (!item->Record) {
            continue;
        }
        TTaskInfoData task;
        item->Record->Rewind();
        task.ReadFromStream(*item->Record);
        // Reading moved the record's position; the next reader needs it at the start.
        item->Record->Rewind();
        found = task.No == taskNo;
    }
    locked_ = wasLocked;
    return found;
}

// Assigning to itself must stop early, as Clear would empty the source before the copy.
void TTaskClipBoard::Assign(TTaskClipBoard& other) {
    if (&other == this) {
        return;
    }
    Lock();
    other.Lock();
    Clear();
    SourceWindow = other.SourceWindow;
    Project.Assign(other.Project);
    Kind = other.Kind;
    CopyItems(*other.root_, *root_);
    other.Unlock();
    Unlock();
}

void TTaskClipBoard::CopyItems(const TTaskClipItem& from, TTaskClipItem& to) {
    // Walks both trees side by side in document order, without recursion.
    struct Pending {
        const TTaskClipItem* from;
        TTaskClipItem* to;
    };
    std::vector<Pending> stack { { &from, &to } };
    while (!stack.empty()) {
        const Pending p = stack.back();
        stack.pop_back();
        // Siblings are appended left to right before any deeper level, so their order is kept
        // although the stack takes the last branch first.
        for (const TTaskClipItem* c = p.from->FirstItem(); c; c = c->NextItem()) {
            auto copy = std::make_unique<TTaskClipItem>(c->Reference, c->Record.get());
            auto* added = static_cast<TTaskClipItem*>(p.to->AddChild(std::move(copy)));
            if (c->HasChildren()) {
                stack.push_back({ c, added });
            }
        }
    }
}
