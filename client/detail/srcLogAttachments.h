#pragma once

class QAction;
class QMenu;
class QToolButton;
class QWidget;
class TDropFiles;

// The attachment list's tool bar and menu beside the log preview.
struct TAttachControls {
    QWidget* tbAttachFile = nullptr;
    QToolButton* btnOpenLogDir = nullptr;
    QToolButton* btnDownAllFiles = nullptr;
    QToolButton* btnDownSelFiles = nullptr;
    QToolButton* btnDownSelFilesToDir = nullptr;
    QToolButton* btnAddAttachFile = nullptr;
    QToolButton* btnRemoveAttachFile = nullptr;
    QToolButton* btnSubmitAttachFiles = nullptr;
    QMenu* popAttachFiles = nullptr;
    QAction* piSelectAllAttachFiles = nullptr;
    QAction* piReloadAttachFiles = nullptr;
    TDropFiles* DropFiles = nullptr;
};

// The row kinds of the attachment list, in its first column's data.
enum TAttachRowKind { akAttachment = 0, akQueued = 1 };
