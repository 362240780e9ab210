#pragma once

#include "foundation/srcPrjDataPages.h"
#include "platform/core/DateTime.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QToolButton;
class QTreeWidget;
class TRepoDirNode;
class TSockThread;
class TStreamData;

// The caption of a history action; empty for a number outside the table.
std::string RepoHistoryCaption(int action);
// "dd/MMM/yy hh:nn:ss".
std::string RepoHistoryTime(plat::TDateTime value);

// One (7,26) request, taken from the selection and the controls on the GUI thread.
struct TRepoHistoryQuery {
    int32_t Page = 1;
    int32_t MainPrjNo = 0;
    int32_t RootNo = 0;
    int32_t DirNo = 0;
    bool Range = false;
    plat::TDateTime Start = 0;
    plat::TDateTime End = 0;
    bool KeyOn = false;
    uint16_t KeyType = 0; // 0 target, 1 user ID
    std::string Keyword;
    // A ticked keyword box with nothing in it searches nothing.
    bool SearchKey() const { return KeyOn && !Keyword.empty(); }
};
void WriteHistoryRequest(TStreamData& params, const TRepoHistoryQuery& query);

struct TRepoHistoryRow {
    uint16_t Action = 0;
    std::string Target;
    std::string UserID;
    plat::TDateTime Time = 0;
};
// The rows of a reply into rows; its "TOTAL". A count beyond what follows ends the run.
int32_t ReadHistoryReply(TStreamData& reply, std::vector<TRepoHistoryRow>& rows);

// The history page of the repository status area.
class TRepoHistoryPanel : public QWidget {
    Q_OBJECT
public:
    explicit TRepoHistoryPanel(QWidget* parent = nullptr);

    QTreeWidget* lvRepoHistory;
    QCheckBox* chkRepoHistoryDates;
    QDateEdit* dtpRepoHistoryStart;
    QDateEdit* dtpRepoHistoryEnd;
    QCheckBox* chkRepoHistoryKey;
    QComboBox* cmbRepoHistoryKey;
    QLineEdit* etRepoHistoryKey;
    QComboBox* cmbRepoHistoryPages;
    QToolButton* btnRepoHistoryPrev;
    QToolButton* btnRepoHistoryNext;
    QToolButton* btnRepoHistoryReload;
    QLabel* lblRepoHistoryRows;
};

// Lists what happened in the selected server directory, a page of at most 100 entries at a
// time. GUI thread, except LoadHistoryJob.
class TRepoHistoryProc {
public:
    struct TServices {
        std::function<TRepoDirNode*()> SelectedServerNode;
        std::function<int32_t()> MainPrjNo;
        std::function<uint8_t(const std::string& caption, std::function<void(TSockThread*)>)> RunJob;
    };
    TRepoHistoryProc(TRepoHistoryPanel& panel, TServices services);
    ~TRepoHistoryProc();
    TRepoHistoryProc(const TRepoHistoryProc&) = delete;
    TRepoHistoryProc& operator=(const TRepoHistoryProc&) = delete;

    void Clear();
    // Loads the requested page when the status page is the history page (2).
    void LoadHistory(int statusPage);
    void LoadHistoryJob(TSockThread* thread);
    // The requested page: the page box, Next, Prev, Refresh.
    void RequestPage(int32_t page);

    TPages Pages { 100, 10 };

private:
    void connectPanel();

    TRepoHistoryPanel& panel_;
    QPointer<QObject> panelAlive_;
    TServices services_;
    TRepoHistoryQuery query_;
    // The directory the pages belong to: another one starts at its first page.
    int32_t pagedRootNo_ = -1;
    int32_t pagedDirNo_ = -1;
    std::vector<TRepoHistoryRow> rows_;
    int32_t total_ = 0;
    std::vector<QMetaObject::Connection> connections_;
};
