#pragma once

#include "client/detail/srcDetailTabs.h"
#include "foundation/srcConfFile.h"
#include "foundation/srcPrjDataLog.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QToolButton;
class QWidget;
class TDetailWindowRoles;
class TFindDialog;
class TRichView;
class TRVStyle;
class TRVTableItemInfo;
class TSockThread;

// The history table of a container: the header row and one row per entry, each with its
// check box captioned with the entry number. The cells name the style sheet given.
std::unique_ptr<TRVTableItemInfo> BuildHistoryTable(
    const std::vector<TTaskHistoryLog>& entries, TRVStyle* style);
// "Normal text" Tahoma 9 and "Heading" Tahoma bold white, one paragraph style.
void SetUpHistoryStyles(TRVStyle& style);
// What a delete sends: "ALL" when every listed entry is ticked, else the ticked numbers
// in table order; nothing at all when none is ticked.
struct THistoryDeletion {
    bool All = false;
    std::vector<int32_t> Numbers;
    bool Empty() const { return !All && Numbers.empty(); }
};
THistoryDeletion HistoryDeletion(const std::vector<std::pair<std::string, bool>>& boxes, int count);

// The History tab: loads a container's history with (8,53) into a table in a read-only
// view, finds text in it, and lets administrators delete ticked entries with (8,54). Its
// controls stand on the detail window's History pages.
class TTaskHistoryProcess : public THistoryTab {
public:
    TTaskHistoryProcess(TDetailWindowRoles& detail, QWidget* toolPage, QWidget* bodyPage);
    ~TTaskHistoryProcess() override;

    void LoadHistory() override;
    void ToggleChecks();
    void FindText(const std::string& text, int options) override;
    void DeleteChecked();
    void LoadWorker(TSockThread* thread);
    void DeleteWorker(TSockThread* thread);

    // The detail window's History handlers.
    void btnReloadTaskHistoryClick() { LoadHistory(); }
    void btnTaskLogCheckBoxClick() { ToggleChecks(); }
    void btnDelTaskHistoryClick() { DeleteChecked(); }
    void btnFindTaskHistoryClick();
    void fdTaskHistoryFind();

    int Count() const { return count_; }
    // The result of the last request run (0 done, 1 failed, 2 cancelled).
    uint8_t LastRunResult() const { return lastRun_; }

    TRichView* rvTaskHistory;
    QToolButton* btnReloadTaskHistory;
    QToolButton* btnTaskLogCheckBox;
    QToolButton* btnDelTaskHistory;
    QToolButton* btnFindTaskHistory;
    QLabel* lblHistoryCount;
    TFindDialog* fdTaskHistory;

private:
    struct Target {
        TSvrInfo Server;
        int32_t PrjNo = 0;
        int32_t TaskNo = 0;
    };
    // The selected container and its project's server; false when there is none.
    bool SelectedTarget(Target& target) const;
    void ShowCount();

    TDetailWindowRoles& detail_;
    // Built by the load worker; no other thread touches it until the run has ended.
    std::unique_ptr<TRVTableItemInfo> table_;
    std::vector<TTaskHistoryLog> entries_;
    int count_ = 0;
    Target target_;
    THistoryDeletion deletion_;
    uint8_t lastRun_ = 0;
    // The sheet the table's cells name; the worker only stores it.
    TRVStyle* style_ = nullptr;
};
