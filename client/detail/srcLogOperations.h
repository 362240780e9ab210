#pragma once

#include "client/session/srcWorkerExchange.h"
#include "foundation/srcPrjDataLog.h"

#include <cstdint>
#include <string>
#include <vector>

class QAction;
class TSockThread;
class TStreamData;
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
};

// One request (8, sub) and its reply on the worker's connection, which is closed after; the
// failures are reported. True, with the run's result set to done, when the server said yes;
// the reply stays in the thread's reply packet.
bool ExchangeLogRequest(
    TSockThread* thread, uint16_t sub, const TStreamData& params, const TRequestTexts& texts);
