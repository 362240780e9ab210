#include "client/tasks/srcTaskLogDragProc.h"

TTaskLogDragProc::TTaskLogDragProc(TfrmCtrl* owner)
    : OwnerWindow(owner)
    , Project(std::make_unique<TPrjSvc>()) {
    Reset();
}

TTaskLogDragProc::~TTaskLogDragProc() {
    Reset();
}

void TTaskLogDragProc::Reset() {
    SourceWindow = nullptr;
    Project->Clear();
    DropTargetLog = nullptr;
    List.clear();
}
