#pragma once

#include "foundation/srcPrjDataLog.h"

#include <cstdint>
#include <string>
#include <vector>

class QAction;
class QLineEdit;
class QMenu;

// The log list's menus and the rename box of the Logs tab.
struct TLogOpControls {
    QMenu* popLog = nullptr;
    QAction* piSelectAllLogs = nullptr;
    QAction* piAddNewLog = nullptr;
    QAction* piModifyLog = nullptr;
    QAction* piRenameLog = nullptr;
    QAction* piDeleteLog = nullptr;
    QAction* piReplyLog = nullptr;
    QAction* piCutLogs = nullptr;
    QAction* piCopyLogs = nullptr;
    QAction* piPasteLogsOnTop = nullptr;
    QMenu* piPasteLogsDirection = nullptr;
    QAction* piPasteLogsDirectionUp = nullptr;
    QAction* piPasteLogsDirectionDown = nullptr;
    QAction* piPasteLogsDirectionReply = nullptr;
    QAction* piChangeLogPriority = nullptr;
    QAction* piMarkLogasRead = nullptr;
    QMenu* piReorderLogsMenu = nullptr;
    QAction* piReorderLogsDate = nullptr;
    QAction* piReorderLogsPriority = nullptr;
    QAction* piRefreshLog = nullptr;
    QAction* piReloadTaskLog = nullptr;

    QMenu* popReorderLog = nullptr;
    QAction* piMoveUpLog = nullptr;
    QAction* piMoveDownLog = nullptr;
    QAction* piDivisionMoveLog = nullptr;
    QAction* piMakeReplyLog = nullptr;

    QLineEdit* edtTaskLogRename = nullptr;
};

// What one log operation's worker works on, captured on the GUI thread before the run.
struct TLogOpRequest {
    int32_t PrjNo = 0;
    int32_t MainPrjNo = 0;
    int32_t TaskNo = 0;
    // The logs the request names, in list order.
    std::vector<TTaskLogHead> Logs;
    std::string Title;
    uint16_t Value = 0;
    // The deleted logs' cache folders.
    std::vector<std::string> Folders;
    // Set by the worker once the server has said yes.
    bool Done = false;
};
