#pragma once

#include "client/repository/srcRepoClientData.h"
#include "client/repository/srcRepoFilter.h"
#include "client/repository/srcRepoTree.h"
#include "client/tasks/srcCalcPermission.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class QString;

class TStreamData;
class TSockThread;
class TTaskClassIDList;

// The colours of the repository log pane.
enum class TRepoLogColour { Black, Red, Green, Olive, Purple, Teal };

// What the repository views know of the signed-in user, copied at creation: workers read
// it without the session.
struct TRepoLogin {
    TLoginIdentity Identity; // number, administrator, group numbers
    std::string UserID;
    bool CanChangeOwners = false; // the session's owner right: set for administrators and "CT"

    // Owners of directories and files: the identity's administrator flag or the owner right.
    bool MayChangeOwners() const { return Identity.IsAdmin || CanChangeOwners; }
};

// The model under the Repository tab: the root list, each side's full tree, paths and
// finders, rights shortcuts, pairing, the local state files and the filter. Workers use it
// while the views wait and the busy counter is raised.
class TRepoUIProc {
public:
    // repoInfoFolder: the user's repository state folder, ending with '/'.
    TRepoUIProc(TRepoLogin login, std::string repoInfoFolder);
    ~TRepoUIProc();
    TRepoUIProc(const TRepoUIProc&) = delete;
    TRepoUIProc& operator=(const TRepoUIProc&) = delete;

    const TRepoLogin& Login() const { return login_; }
    int32_t GetMainPrjNo() const { return mainPrjNo_; }

    // Roots: each gets a node in both full trees, the two records paired.
    void ClearRoots();
    TRepoRootInfo* AddRoot(std::unique_ptr<TRepoRootInfo> root);
    void RemoveRoot(TRepoRootInfo* root);
    int RootCount() const { return static_cast<int>(roots_.size()); }
    TRepoRootInfo* GetRoot(int index) const;

    TRepoDirTree& FullTree(bool local) { return local ? localTree_ : serverTree_; }

    // "a\b\" below the root (empty for a root node); numbers path likewise.
    static std::string GetNamesPath(TRepoDirNode* node);
    static std::string GetNumbersPath(TRepoDirNode* node);
    static TRepoDirNode* GetRootNode(TRepoDirNode* node);
    TRepoDirNode* FindRootNode(int32_t rootNo) const;
    // From start forward in tree order while the nodes belong to that root.
    TRepoDirNode* FindServerDirNode(TRepoDirNode* start, int32_t rootNo, int32_t dirNo) const;
    // Following the names of the path: the exact name, else one in other letter case; empty
    // parts ignored.
    static TRepoDirNode* FindNodeByPath(TRepoDirNode* node, std::string_view namesPath);
    // The local folder of a node of either side; nothing when a name on the way is refused
    // or the folder would leave its root's local home.
    static std::optional<std::string> GetLocalFolder(TRepoDirNode* node);
    // Where the files of a server directory go: its twin's folder, else that of its closest
    // paired ancestor's twin with the server's names below, as the prepare step makes them.
    static std::optional<std::string> GetDownloadFolder(TRepoDirNode* serverNode);

    // CD and IP.
    static bool CanCreateBelow(const TRepoDirInfo& dir);
    // MD, or CD on an own directory.
    bool CanManageDirectory(const TRepoDirInfo& dir) const;

    void BeginBusy() { ++busy_; }
    // GUI thread. The end of the last running job hands the steps waiting for it to the
    // event loop.
    void EndBusy();
    bool IsBusy() const { return busy_.load() > 0; }
    // GUI thread: step runs in a later turn of the event loop once no job of the tab runs,
    // after the end of the last one that does.
    void WhenIdle(std::function<void()> step);

    // The (7,1) reply below the root's full-tree node, sorted by name; a thread shows the
    // progress.
    void ReadDirectoryTree(TStreamData& reply, TRepoDirNode* root, TSockThread* thread);
    // The folders below the root's local home + names path, as children of node. No link
    // is followed.
    void ScanLocalTree(const std::string& namesPath, int depth, TRepoDirNode* node);
    // Each directory of the subtree takes its own permission entries, then the effective
    // rights of the signed-in user.
    void AssignUsers(TRepoDirNode* node, const TPrjUserAdvList& entries);
    // Leaves without any of CD..CR go, bottom-up.
    void PruneServerTree();
    // Frees every record of the side; through the thread's hand-off when one is given, so
    // that a view can let go of them in the same step.
    void ClearSide(bool local, TSockThread* thread);
    TRepoDirNode* AddFullNode(bool local, TRepoDirNode* parent, std::unique_ptr<TRepoDirInfo> dir);
    void DeleteSubtree(TRepoDirNode* node, bool withNode);

    void PairDirectory(TRepoDirNode* node, bool local);
    void PairSubtree(TRepoDirNode* node, bool local);
    void UnpairSubtree(TRepoDirNode* node, bool local, bool withNode);
    void SetDirectoryName(TRepoDirInfo& dir, bool local, const std::string& name);
    static int CompareDirs(const TRepoDirNode* a, const TRepoDirNode* b);

    // Local state: the project's folder under the state folder, each root's folder, the
    // root state file "__root__.rpo" and the private presets file.
    void SetProjectFolder(int32_t mainPrjNo);
    std::string GetRootFolder(int32_t rootNo) const;
    bool SaveRootState(const TRepoRootInfo& root) const;
    // False for a missing file or one of another user; else LocalHome is its path.
    bool LoadRootState(TRepoRootInfo& root) const;
    std::string GetPresetFilePath() const;

    static TRepoFileInfo* FindFileByName(TRepoDirInfo* dir, std::string_view name);
    // Each server file with the local file of the same name; the local one takes the
    // server owner.
    static void PairFileLists(TRepoDirInfo* server, TRepoDirInfo* local);

    // The upload rule for one file name into one server directory. Without CR: AF for a
    // new file; MF, or WF on an own file, to replace one. With CR only an own container
    // prefix of an open container allows it.
    bool CanUploadNew(bool af, std::string_view name, const TRepoDirInfo& dir, bool cr) const;
    bool CanReplace(bool mf, bool wf, int32_t ownerNo, std::string_view name,
        const TRepoDirInfo& dir, bool cr) const;
    // The first own prefix the name begins with whose class takes its extension; the first
    // prefix of somebody else ends the search.
    const TRepoFilePrefix* FindUploadPrefix(const TRepoDirInfo& dir, std::string_view name) const;
    bool PrefixAllowsExtension(const TRepoFilePrefix& prefix, std::string_view name) const;
    static bool PrefixContainerOpen(const TRepoFilePrefix& prefix);
    // The project's task classes, for the extensions a container's class takes; not owned.
    const TTaskClassIDList* TaskClasses = nullptr;

    // Any thread; the handler takes the line to the log pane.
    using TLogLineEvent = std::function<void(const QString& text, TRepoLogColour colour)>;
    void SetOnLogLine(TLogLineEvent handler);
    // Text in the code page, as the wire and the records hold it.
    void AddLogLine(const std::string& text, TRepoLogColour colour, TSockThread* thread = nullptr);
    // The red line of a local file or folder whose name can never go to the server, the name
    // shown as the file system spells it (PrintableLocalName); once in the tab's life, since
    // every listing of its folder finds it again. Also written to the program log.
    void AddRefusedLocalLine(const std::string& line);
    // A side is about to free its records (GUI thread).
    std::function<void(bool local)> OnSideCleared;

    TRepoFilterProc Filter;

private:
    // A refused server name gets its error line and false: the entry stays server-side only.
    bool checkServerName(const std::string& name, const std::string& where);
    void postIdleSteps();

    TRepoLogin login_;
    std::string repoInfoFolder_;
    std::string projectFolder_;
    int32_t mainPrjNo_ = 0;
    std::vector<std::unique_ptr<TRepoRootInfo>> roots_;
    TRepoDirTree serverTree_;
    TRepoDirTree localTree_;
    std::atomic<int> busy_ { 0 };
    std::vector<std::function<void()>> idleSteps_;
    // Workers write lines at once; only a new handler waits for them.
    std::shared_mutex logMutex_;
    TLogLineEvent onLogLine_;
    std::mutex refusedLocalMutex_;
    std::unordered_set<std::string> refusedLocal_;
};
