#pragma once

#include "foundation/Unit_Strm.h"
#include "foundation/srcPrjData.h"
#include "platform/ui/WidestText.h"

#include <QList>
#include <QPoint>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

class TClientConfig;
class TPages;

// A good (8,1) reply as plain records, read on the worker; the GUI thread fills the list.
struct TProjectListReply {
    int32_t Total = 0;
    std::vector<std::unique_ptr<TPrjListItem>> Items;
    // The projects deleted since the date sent: project and main project numbers.
    TDateTime DelDate = 0;
    std::vector<std::pair<int32_t, int32_t>> Deleted;
};

void WriteProjectListRequest(TStreamData& params, TDateTime delDate, int32_t page, uint16_t rows);
// False for a reply whose "ROWS" or "DELETED" count more records than it holds.
bool ReadProjectListReply(TStreamData& reply, TProjectListReply& out);

// A main project moves past main projects, a child only past the children of its own main
// project right beside it. The row index of the target, -1 for none.
int FindProjectMoveTarget(const std::vector<const TPrjData*>& rows, int index, bool up);
// A drop of one row on another: main project on main project, child on a child of the same
// main project.
bool IsSameProjectLevel(const TPrjData& source, const TPrjData& target);
// The (8,36) and (8,37) parameters; false, writing nothing, when both order values of the
// two are equal and nothing would move.
bool WriteMoveProjectRequest(TStreamData& params, const TPrjData& source, const TPrjData& target);

// What a deleted project leaves in the cache: a main project its whole folder, a child
// project its expanded-state file and its folder inside the main project's.
struct TDeletedProjectPaths {
    std::vector<std::string> Folders;
    std::vector<std::string> Files;
};
TDeletedProjectPaths DeletedProjectPaths(
    const TClientConfig& config, int32_t prjNo, int32_t mainPrjNo);

// "DeletedDate.dat" in the server's project folder: one untagged date-time, 0 when missing.
std::string DeletedDateFile(const TClientConfig& config);
TDateTime ReadProjectsDeletedDate(const TClientConfig& config);
bool WriteProjectsDeletedDate(const TClientConfig& config, TDateTime date);

class QAction;
class QComboBox;
class QMenu;
class QSpinBox;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TMyModalParentForm;
namespace plat {
class ImageList;
}
class TSockClient;
class TSockThread;

// The main window's Projects page, as the project list drives it; the controls stay the
// main window's.
struct TProjectsPageControls {
    QWidget* Page = nullptr;
    QTreeWidget* lvPrjList = nullptr;
    QSpinBox* seRows = nullptr;
    QComboBox* cbPages = nullptr;
    QToolButton* btnPrev2 = nullptr;
    QToolButton* btnPrev = nullptr;
    QToolButton* btnNext = nullptr;
    QToolButton* btnNext2 = nullptr;
    QToolButton* btnReloadPrjList = nullptr;
    // The main window: owner of the new-project dialog.
    TMyModalParentForm* Owner = nullptr;
    // The container images the rows show; none: no images.
    const plat::ImageList* Images = nullptr;
};

class QPainter;
class QStyleOptionViewItem;

// One cell of a project row: column 0 the image and the name (a child project indented by an
// image's width), column 1 "Enabled" or "Disabled"; a disabled project silver and struck out,
// a selected row white on dark blue.
void DrawProjectItem(QPainter& painter, const QStyleOptionViewItem& option, int column,
    const TPrjData& project, const plat::ImageList* images);

// The paged list of the server's projects. The requests run on workers without waiting,
// the page disabled meanwhile; the rows, the page box and the buttons change only on the
// GUI thread, after the reply was read into plain records. A long page's rows are made a
// slice at a time, between turns of the event loop, and go into the list together with the
// last slice, the page disabled until then.
class TPrjList {
public:
    TPrjList(const TProjectsPageControls& controls, TSockClient& mainConnection);
    ~TPrjList();
    TPrjList(const TPrjList&) = delete;
    TPrjList& operator=(const TPrjList&) = delete;

    void Clear();
    // The rows box (its minimum when it holds no good number), then the page it gives.
    void ApplyRows();
    void LoadPage(int32_t page, bool forced);
    // The page buttons and the page box.
    void btnPrev2Click();
    void btnPrevClick();
    void btnNextClick();
    void btnNext2Click();
    void cbPagesChange(int index);

    // The row menu at the global point; row -1 for none.
    void ShowPopup(int row, QPoint globalPos);
    // A drag of one row dropped on another: the two move items alone, when the rows are of
    // one level.
    bool CanDropItem(int sourceRow, int targetRow) const;
    void DropItem(int sourceRow, int targetRow, QPoint globalPos);
    void MoveSelectedUp();
    void MoveSelectedDown();
    void MoveUp(int sourceRow, int targetRow);
    void MoveDown(int sourceRow, int targetRow);
    void NewProject(const TPrjData* parent);
    void NewChildProject();
    // After a project was made: the first page again, at the rows of the rows box.
    void LoadNewProjectPage();
    void DeleteSelected();
    // "Open" and the double click: the main window opens the project.
    std::function<void(const TPrjListItem& project)> OnOpen;

    QMenu* popPrj;
    QAction* piOpen;
    QAction* piNewMain;
    QAction* piNewChild;
    QAction* piDelete;
    QAction* piMovePrjUp;
    QAction* piMovePrjDown;
    QAction* piReload;
    QAction* piDropMovePrjUp;
    QAction* piDropMovePrjDown;

    // The rows of a reply replace the list's; the records move into it at once, the view's
    // rows are made kRowsPerTurn a turn and shown with the last.
    void FillRows(TProjectListReply& reply);
    static constexpr int kRowsPerTurn = 1000;

    int RowCount() const;
    const TPrjListItem* Item(int row) const;
    static std::string GetItemHint(const TPrjListItem& item);

    bool Loaded = false;
    std::unique_ptr<TPages> Pages;

private:
    struct TLoad;
    int SelectedRow() const;
    // The next slice of the view's rows; the turn after it is due when some remain, and the
    // last puts them all into the view.
    void addRows();
    // Ends a fill still going; true when one was.
    bool stopFill();
    // No name of the page is cut: the Name column grows to the widest.
    void widenNameColumn(std::span<const plat::IndentedText> names);
    // Runs the work and then, when it asks for it, the page load on one worker without
    // waiting; the rows are taken over when it ends.
    void StartOnMain(const std::string& caption, std::function<bool(TSockThread* thread)> work);
    void Move(int sourceRow, int targetRow, bool up);
    void DeleteWork(TSockThread* thread, int32_t prjNo, int32_t mainPrjNo);
    void LoadWork(TSockThread* thread, int32_t page, uint16_t rows, TDateTime delDate, bool admin,
        TProjectListReply& reply, bool& received);
    void TakeReply(TProjectListReply& reply, bool received, uint16_t rows);
    void DisableProjectsPage();
    void EnableProjectsPage();

    TProjectsPageControls c_;
    int dropSource_ = -1;
    int dropTarget_ = -1;
    TSockClient& main_;
    std::vector<std::unique_ptr<TPrjListItem>> items_;
    std::unique_ptr<QTimer> fillTurn_;
    QList<QTreeWidgetItem*> pendingRows_; // made, not yet in the view
};
