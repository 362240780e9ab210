#pragma once

#include "client/favourites/srcChangeCheckReply.h"
#include "client/favourites/srcFavouriteData.h"
#include "client/favourites/srcFavouriteWindow.h"
#include "platform/ui/ImageList.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTreeWidgetItem>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QPoint;
class TAlertMsg;
class TDragScrollTreeViewProc;
class TClientConfig;
class TCmdPacket;
class TStreamData;

// Levels of the favourites tree.
enum TFavouriteLevel : int { flRoot = 0, flGroup = 1, flLink = 2, flChange = 3 };

// Images of the main image list.
enum TFavouriteImage : int {
    fiGroup = 5,
    fiGroupOpen = 6,
    fiContainerLink = 7,
    fiWatchedLink = 8,
    fiWatchedSubLink = 9,
    fiOtherLink = 10,
    fiNewChange = 11,
    fiSeenChange = 12,
    fiHistory = 13,
    fiRoot = 15,
};

int FavouriteLinkImage(const TFavouriteLink& link);
// New when it came after the previous answer's server time.
inline bool IsNewChange(TDateTime changeTime, TDateTime lastNow) {
    return changeTime > lastNow;
}
// "[ddd hh:nn] name"
QString ChangeNodeText(const TTaskChangeLogData& change);
// The change times of the lists, "ddd hh:nn", and of the hints, "dd/MMM/yy hh:nn:ss", in
// English whatever the locale.
QString LongChangeTime(TDateTime time);
QString ShortChangeTime(TDateTime time);
// "\"name\"\nhas new Changes", the name shortened to 28 characters.
QString NewChangesText(const std::string& name);

// The link a drop from a project window makes: kind 1 for a selected container, kind 2 for
// a selected server directory, kind 0 (untouched) when nothing is selected.
void FillDropLink(const TFavouriteDropSource& source, TFavouriteLink& link);
// A server directory's place below the project's repository root, decoded, ending with "\".
std::string DirectoryHierarchy(const std::string& address, const std::string& rootAddress);
// The hint of a link node; "|" is still in it.
std::string LinkHintText(const TFavouriteLink& link);

// A node of the favourites tree; it owns what it shows.
class TFavouriteItem : public QTreeWidgetItem {
public:
    TFavouriteItem(int level, std::unique_ptr<TFavouriteNode> node,
        std::unique_ptr<TTaskChangeLogData> change = {});
    int Level() const { return type() - UserType; }
    bool IsPublicRoot() const { return Level() == flRoot && isPublic_; }
    TFavouriteGroup* Group() const;
    TFavouriteLink* Link() const;
    TTaskChangeLogData* Change() const { return change_.get(); }
    std::unique_ptr<TTaskChangeLogData> TakeChange() { return std::move(change_); }
    void SetLink(std::unique_ptr<TFavouriteLink> link);
    void MarkPublicRoot(bool isPublic) { isPublic_ = isPublic; }
    // Public root before own root; groups and links by text in natural order; changes by
    // time, then container name.
    bool operator<(const QTreeWidgetItem& other) const override;

private:
    std::unique_ptr<TFavouriteNode> node_;
    std::unique_ptr<TTaskChangeLogData> change_;
    bool isPublic_ = false;
};

// A row of the changes history; it owns its change.
class TChangeHistoryItem : public QTreeWidgetItem {
public:
    explicit TChangeHistoryItem(std::unique_ptr<TTaskChangeLogData> change, TDateTime added);
    const TTaskChangeLogData& Change() const { return *change_; }

private:
    std::unique_ptr<TTaskChangeLogData> change_;
};

// A row of My Containers; it owns its copy of the container.
class TMyContainerItem : public QTreeWidgetItem {
public:
    explicit TMyContainerItem(std::unique_ptr<TTeamTask> task, int state);
    const TTeamTask& Task() const { return *task_; }
    TTeamTask& Task() { return *task_; }
    std::unique_ptr<TTeamTask> TakeTask() { return std::move(task_); }
    // 0 while the latest changes are unread, 1 read.
    int State() const { return state_; }
    void SetState(int state) { state_ = state; }

private:
    std::unique_ptr<TTeamTask> task_;
    int state_;
};

// The favourites tree, the changes history and My Containers, refilled from the server's
// answer to the change check. GUI thread.
class TFavouriteProc : public QObject {
    Q_OBJECT
public:
    TFavouriteProc(const TFavouriteControls& controls, TFavouriteWindow& window,
        TClientConfig& config, QObject* parent = nullptr);
    ~TFavouriteProc() override;

    // The tree
    void ClearAll();
    void ClearTree();
    TFavouriteItem* GetRootNode(bool isPublic);
    TFavouriteItem* AddGroupNode(TFavouriteItem* root, std::unique_ptr<TFavouriteGroup> group);
    TFavouriteItem* FindGroupNode(TFavouriteItem* hint, int32_t groupNo, bool isPublic) const;
    // Under the top of the tree when no group is given.
    TFavouriteItem* AddLinkNode(TFavouriteItem* group, std::unique_ptr<TFavouriteLink> link);
    void UpdateLinkNode(TFavouriteItem* node, std::unique_ptr<TFavouriteLink> link);
    void OpenNode(TFavouriteItem* node, bool newWindow);
    // Whether the container was found and selected; a project load the user cancelled is
    // remembered, so that no box reports it.
    bool OpenContainer(
        int32_t prjNo, int32_t taskNo, bool newWindow, bool fromChange, TDateTime changeTime);
    void OpenNodeAtCursor();
    std::string GetLinkedProjectNumbers() const;
    // The favourites menu for the node under the mouse, or none.
    void UpdateFavouriteMenu(const TFavouriteItem* node);
    void PopupFavouriteMenu(const QPoint& pos);

    // Editing, each one over the server
    void NewFavouriteGroup();
    void RenameFavouriteGroup();
    void DeleteFavouriteGroup();
    // A drag from the active project window's container or directory tree.
    bool AcceptsDrag(const QObject* source);
    void AddFavouriteFromDrop(const QObject* source, const QPoint& pos);
    void ModifyFavouriteLink();
    void DeleteFavouriteLinks();

    // The hint of the node under the point (viewport coordinates).
    void FavouriteTreeMouseMove(const QPoint& pos);
    // The hint shown for the node under the mouse, "|" already ":"; empty for none.
    const QString& CurrentHint() const { return hint_; }

    // The change check
    void CheckChanges(bool asked);
    void SendChangeCheck(bool asked);
    void ResetCheckCounter() { checkCounter_ = 0; }
    int CheckCounter() const { return checkCounter_; }
    void HandleChangeCheckReply(TCmdPacket& packet);
    // The server time of the previous answer, 0 before the first.
    TDateTime LastNow() const { return lastNow_; }
    void MarkContainerChangesRead(int32_t prjNo, int32_t taskNo);
    // Every row of the container takes its new log count, last log date and read flag.
    void ApplyLogCounts(const TTaskBase& changed);
    void DeleteSelectedChanges();
    static QString ChangeHintText(const TTaskChangeLogData& change);

    // The changes history
    void OpenSelectedChangeHistory(bool newWindow);
    void DeleteSelectedChangeHistory();

    // My Containers
    void UpdateMyContainersMenu(bool overRow);
    void PopupMyContainersMenu(const QPoint& pos);
    void FitMyContainersColumn();
    // Rows go or come back from the last answer's list as "MY_TASK_CNT" now says, without a
    // new check and without alerts; the rows kept keep their read state.
    void ApplyMyTasksCount();
    void OpenMyContainer(TMyContainerItem* row);

    const plat::ImageList& MainImages() const { return ilMain_; }

    QMenu* popFavourite;
    QAction* piGotoTask;
    QAction* piOpen;
    QAction* piOpenNewTab;
    QAction* piNewGroup;
    QAction* piRenameGroup;
    QAction* piDeleteGroup;
    QAction* piModifyLink;
    QAction* piDeleteLink;
    QAction* piDeleteChanges;
    QAction* piCheckChanges;
    QMenu* popChangeHistory;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void installTree();
    void installDrops();
    // A request of group 3 on a connection of its own while the panel is off; waits. True on
    // status 1, with the reply's "NO" when asked for.
    bool runFavouriteJob(const std::string& caption, uint16_t subCmd,
        std::function<void(TStreamData&)> fields, const std::string& operation,
        const std::string& command, const std::string& failureText, int32_t* replyNo = nullptr);
    // The name typed into the input dialog; none when cancelled or not in the code page.
    std::optional<std::string> askGroupName(const QString& caption, const QString& initial);
    // The selected group that may change, after the box that says why not.
    TFavouriteItem* editableGroup();
    TFavouriteItem* findLinkNode(int32_t linkNo, bool isPublic) const;
    void removeLinks(const std::vector<int32_t>& linkNos);
    void sortOwnGroups();
    int box(const QString& text, const QString& caption, unsigned flags);
    void installHistory();
    void installMyContainers();
    // A root not yet in the tree.
    TFavouriteItem* makeRoot(bool isPublic);
    void loadSet(TFavouriteSetData& set, bool isPublic, std::vector<TFavouriteItem*>& newChanges);
    void loadChanges(TFavouriteItem* linkNode, TFavouriteLinkEntry& entry,
        std::vector<TFavouriteItem*>& newChanges);
    void alertFavourites(const std::vector<TFavouriteItem*>& newChanges);
    int loadMyContainers(std::vector<std::unique_ptr<TTeamTask>> tasks, bool asked);
    void alert(const QString& title, const QString& text, TAlertClickHandler handler = {});
    TFavouriteItem* findChange(int32_t prjNo, int32_t taskNo, TDateTime time) const;
    TMyContainerItem* findMyContainer(int32_t prjNo, int32_t taskNo) const;
    std::vector<TFavouriteItem*> allItems() const;
    // Made once: a rebuild sets thousands.
    const QIcon& mainIcon(int index) const { return mainIcons_[size_t(index)]; }

    QTreeWidget* tree_;
    QWidget* panel_;
    QString hint_;
    bool openCancelled_ = false;
    QTreeWidget* history_;
    QTreeWidget* myTasks_;
    // The last answer's containers beyond the count shown, in order.
    std::vector<std::unique_ptr<TTeamTask>> unshownMyTasks_;
    TFavouriteWindow& window_;
    TClientConfig& config_;
    plat::ImageList ilMain_;
    std::vector<QIcon> mainIcons_;
    plat::ImageList ilOverlap_;
    const plat::ImageList* ilTaskIcon_;
    TFavouriteItem* publicRoot_ = nullptr;
    TFavouriteItem* ownRoot_ = nullptr;
    bool fitting_ = false;
    int checkCounter_ = 0;
    TDateTime lastNow_ = 0;
    std::vector<QPointer<TAlertMsg>> alerts_;
    std::unique_ptr<TDragScrollTreeViewProc> dragScroll_;
};
