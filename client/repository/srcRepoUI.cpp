/*
 * Keeps a repository as two directory trees, server and local, and links what matches by name
 * between them. A root enters both trees at once; the server's reply then fills one side and a
 * scan of the disk the other. Pairing goes from parents to children, since a directory looks for
 * its twin only below its parent's twin. The records hold the twin links and owners and point to
 * root infos, which must outlive the nodes. It also turns nodes into paths and folders, stores
 * each root's local folder, and puts off steps until no job runs.
 */
#include "client/repository/srcRepoUI.h"

#include "client/repository/srcRepoNames.h"
#include "client/repository/srcRepoSubRecords.h"
#include "client/session/srcSyncProcs.h"
#include "foundation/StateFile.h"
#include "foundation/Unit_FileDir.h"
#include "foundation/Unit_Logs.h"
#include "foundation/Unit_Strm.h"
#include "foundation/Unit_Utils.h"
#include "platform/core/AnsiCodec.h"

#include <QString>
#include <QTimer>

#include <cstdio>
#include <exception>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace {

constexpr char RootStateFile[] = "__root__.rpo";
constexpr char PresetFile[] = "__filter_preset__.dat";

bool LessDir(const TRepoDirNode* a, const TRepoDirNode* b) {
    return TRepoUIProc::CompareDirs(a, b) < 0;
}

void UnpairRecord(TRepoDirInfo* dir, bool local) {
    TRepoDirInfo* twin = dir->GetTwinDir();
    // A twin that points elsewhere by now keeps its own link; only a link that comes back to this
    // record is cut.
    if (twin && twin->GetTwinDir() == dir) {
        twin->SetTwin(nullptr);
    }
    dir->SetTwin(nullptr);
    // PairDirectory lends the server's owner to the local record, so that goes with the pair. The
    // server record keeps its own owner.
    TRepoDirInfo* localDir = local ? dir : twin;
    if (localDir) {
        localDir->OwnerNo = -1;
        localDir->OwnerID = "Unknown";
    }
}

// The local files by exact name in one table of slots, probed in turn from a name's hash:
// a folder of a hundred thousand files made a node apiece in a node map, and looking them
// up went through each. The first of equal names holds the slot.
class TExactNames {
public:
    // None for no list.
    explicit TExactNames(const TRepoFileList* files) {
        const size_t count = files ? size_t(files->FileCount()) : 0;
        // At least twice the count and a power of two, so the mask in slotOf can stand for a
        // modulo: 100 files need 200 slots and get 256.
        size_t size = 16;
        while (size < count * 2) {
            size *= 2;
        }
        slots_.resize(size); // never full, so every probe ends
        for (size_t i = 0; i < count; ++i) {
            TRepoFileInfo* file = files->GetFile(int(i));
            const size_t hash = std::hash<std::string_view>()(file->Name);
            if (Slot& slot = slots_[slotOf(file->Name, hash)]; !slot.File) {
                slot = { hash, file };
            }
        }
    }
    TRepoFileInfo* Find(std::string_view name) const {
        return slots_[slotOf(name, std::hash<std::string_view>()(name))].File;
    }

private:
    struct Slot {
        size_t Hash = 0;
        TRepoFileInfo* File = nullptr;
    };
    // The slot holding the name, or the empty one where it would go.
    size_t slotOf(std::string_view name, size_t hash) const {
        const size_t mask = slots_.size() - 1;
        // Starts at the hash's slot and wraps from the last slot to the first. Slots are not
        // emptied again, so the first empty one proves that the name is not in the table.
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = slots_[i];
            if (!slot.File || (slot.Hash == hash && slot.File->Name == name)) {
                return i;
            }
        }
    }
    std::vector<Slot> slots_;
};

} // namespace

// Members are set up in the order of their declaration, so Filter must stand before login_ in the
// class: it reads login.UserID, which the move into login_ may leave empty.
TRepoUIProc::TRepoUIProc(TRepoLogin login, std::string repoInfoFolder)
    : Filter(login.UserID)
    , login_(std::move(login))
    , repoInfoFolder_(AddTrailingBackslash(repoInfoFolder)) { }

TRepoUIProc::~TRepoUIProc() {
    BeginBusy();
    ClearRoots();
}

void TRepoUIProc::ClearRoots() {
    // Nodes first: their records point to the root infos that roots_ owns.
    serverTree_.Clear();
    localTree_.Clear();
    roots_.clear();
}

TRepoRootInfo* TRepoUIProc::AddRoot(std::unique_ptr<TRepoRootInfo> root) {
    roots_.push_back(std::move(root));
    TRepoRootInfo* info = roots_.back().get();
    auto server = std::make_unique<TRepoDirInfo>();
    // Each root's directory gets number 0, so a directory number is told apart only together with
    // the root info's No.
    server->No = 0;
    server->Name = info->Name;
    server->OwnerNo = info->OwnerNo;
    server->OwnerID = info->OwnerID;
    server->RootInfo = info;
    auto local = std::make_unique<TRepoDirInfo>();
    local->Assign(*server);
    TRepoDirNode* serverNode = serverTree_.AddRoot(std::move(server));
    TRepoDirNode* localNode = localTree_.AddRoot(std::move(local));
    serverNode->Record()->SetTwin(localNode);
    localNode->Record()->SetTwin(serverNode);
    return info;
}

void TRepoUIProc::RemoveRoot(TRepoRootInfo* root) {
    for (TRepoDirTree* tree : { &serverTree_, &localTree_ }) {
        for (TRepoDirNode* n = tree->FirstRoot(); n; n = n->NextSibling()) {
            if (n->Record()->RootInfo == root) {
                tree->DeleteRoot(n);
                // n is freed, so the loop must not step on from it.
                break;
            }
        }
    }
    std::erase_if(roots_, [root](const auto& r) { return r.get() == root; });
}

TRepoRootInfo* TRepoUIProc::GetRoot(int index) const {
    return index >= 0 && index < RootCount() ? roots_[static_cast<size_t>(index)].get() : nullptr;
}

// Climbs to the root, whose own name is left out, and puts a backslash after each name: Lib in Src
// gives "Src\Lib\", the root itself an empty path.
std::string TRepoUIProc::GetNamesPath(TRepoDirNode* node) {
    std::string path;
    for (TRepoDirNode* n = node; n && n->Parent(); n = n->Parent()) {
        path.insert(0, n->Text() + "\\");
    }
    return path;
}

std::string TRepoUIProc::GetNumbersPath(TRepoDirNode* node) {
    std::string path;
    for (TRepoDirNode* n = node; n && n->Parent(); n = n->Parent()) {
        path.insert(0, std::to_string(n->Record()->No) + "\\");
    }
    return path;
}

TRepoDirNode* TRepoUIProc::GetRootNode(TRepoDirNode* node) {
    while (node && node->Parent()) {
        node = node->Parent();
    }
    return node;
}

TRepoDirNode* TRepoUIProc::FindRootNode(int32_t rootNo) const {
    for (TRepoDirNode* n = serverTree_.FirstRoot(); n; n = n->NextSibling()) {
        if (n->Record()->RootInfo && n->Record()->RootInfo->No == rootNo) {
            return n;
        }
    }
    return nullptr;
}

// Walks in tree order from start and ends when it comes to a node of another root. The root is
// compared as well as the number because each root has its own directory 0; a start in the wrong
// root therefore finds nothing.
TRepoDirNode* TRepoUIProc::FindServerDirNode(
    TRepoDirNode* start, int32_t rootNo, int32_t dirNo) const {
    for (TRepoDirNode* n = start; n; n = NextNodeInTreeOrder(n)) {
        const TRepoRootInfo* root = GetRootNode(n)->Record()->RootInfo;
        if (!root || root->No != rootNo) {
            break;
        }
        if (n->Record()->No == dirNo) {
            return n;
        }
    }
    return nullptr;
}

TRepoDirNode* TRepoUIProc::FindNodeByPath(TRepoDirNode* node, std::string_view namesPath) {
    TStringList parts;
    SplitString('\\', namesPath, parts);
    // An empty part is passed over, so a trailing backslash does no harm and an empty path gives
    // the node itself. Once a name is not found, node stays null and the remaining parts are
    // skipped.
    for (const std::string& part : parts) {
        if (part.empty() || !node) {
            continue;
        }
        // "Sub" and "sub" may both stand: the exact name first, then any letter case.
        TRepoDirNode* exact = nullptr;
        TRepoDirNode* other = nullptr;
        for (TRepoDirNode* c = node->FirstChild(); c && !exact; c = c->NextSibling()) {
            if (c->Text() == part) {
                exact = c;
            } else if (!other && SameRepoName(c->Text(), part)) {
                other = c;
            }
        }
        node = exact ? exact : other;
    }
    return node;
}

std::optional<std::string> TRepoUIProc::GetLocalFolder(TRepoDirNode* node) {
    const TRepoDirNode* root = GetRootNode(node);
    if (!root || !root->Record()->RootInfo) {
        return std::nullopt;
    }
    // Name by name: a backslash inside one name must not turn into two folders, nor an empty
    // name into its parent.
    for (TRepoDirNode* n = node; n && n->Parent(); n = n->Parent()) {
        if (!IsAcceptedRepoName(n->Text())) {
            return std::nullopt;
        }
    }
    return RepoLocalFolder(root->Record()->RootInfo->LocalHome, GetNamesPath(node));
}

// Climbs to the nearest directory that has a local twin and hangs the names passed on the way
// below that twin's folder. For Src\Lib with only Src paired, below is "Lib\" and the result lies
// in the local folder of Src. A chain without a twin up to the top gives no folder.
std::optional<std::string> TRepoUIProc::GetDownloadFolder(TRepoDirNode* serverNode) {
    std::string below;
    for (TRepoDirNode* n = serverNode; n; n = n->Parent()) {
        if (TRepoDirNode* twin = TwinNodeOf(n->Record())) {
            const auto folder = GetLocalFolder(twin);
            return folder ? RepoLocalFolder(*folder, below) : std::nullopt;
        }
        if (!IsAcceptedRepoName(n->Text())) {
            return std::nullopt;
        }
        below = n->Text() + "\\" + below;
    }
    return std::nullopt;
}

bool TRepoUIProc::CanCreateBelow(const TRepoDirInfo& dir) {
    return HasRepoPermission(dir.Permissions, rpCD) && HasRepoPermission(dir.Permissions, rpIP);
}

bool TRepoUIProc::CanManageDirectory(const TRepoDirInfo& dir) const {
    return HasRepoPermission(dir.Permissions, rpMD)
        || (HasRepoPermission(dir.Permissions, rpCD) && dir.OwnerNo == login_.Identity.UserNo);
}

void TRepoUIProc::EndBusy() {
    int now = busy_.load();
    // A failed exchange loads the current value into now and the loop tries again, without going
    // below 0. On success now holds the value before the decrement: 1 means that this call ended
    // the last job, and 0 that there was nothing to end.
    while (now > 0 && !busy_.compare_exchange_weak(now, now - 1)) { }
    if (now == 1) {
        postIdleSteps();
    }
}

void TRepoUIProc::WhenIdle(std::function<void()> step) {
    idleSteps_.push_back(std::move(step));
    if (!IsBusy()) {
        postIdleSteps();
    }
}

// The list is emptied as the steps move into the timer's closure, so each step runs once, and a
// step added in the meantime waits for the next batch.
void TRepoUIProc::postIdleSteps() {
    if (idleSteps_.empty()) {
        return;
    }
    // Not from inside EndBusy: the job that ends goes on after it. The steps hold what
    // they need, not this model, which may be gone by then.
    QTimer::singleShot(0, [steps = std::exchange(idleSteps_, {})] {
        for (const auto& step : steps) {
            step();
        }
    });
}

bool TRepoUIProc::checkServerName(const std::string& name, const std::string& where) {
    if (IsAcceptedRepoName(name)) {
        return true;
    }
    const std::string line = RefusedServerNameLine(where, name);
    WriteLog(line, 3);
    AddLogLine(line, TRepoLogColour::Red);
    return false;
}

// Each entry is a parent number and a record, and the parent must come before its children, since
// a node is hung in place at once. Refused entries and those with no known parent are read and
// dropped, which keeps the reading in step with the reply.
void TRepoUIProc::ReadDirectoryTree(TStreamData& reply, TRepoDirNode* root, TSockThread* thread) {
    reply.Rewind();
    const uint32_t count = reply.ReadUInt32ByName("CNT");
    auto* trans = dynamic_cast<TTransThread*>(thread);
    if (trans) {
        trans->SetProgressMax(count);
    }
    TRepoRootInfo* rootInfo = root->Record()->RootInfo;
    const std::string rootName = "[" + (rootInfo ? rootInfo->Name : std::string()) + "] ";
    std::unordered_map<int32_t, TRepoDirNode*> byNumber { { root->Record()->No, root } };
    // A refused name is no place to work in, nor is anything below it.
    std::unordered_set<int32_t> refused;
    TRepoDirNode* last = root;
    // The count is the server's word; the reply's end is the bound.
    for (uint32_t i = 0; i < count && AtUntaggedField(reply); ++i) {
        const int32_t parentNo = reply.ReadInteger();
        plat::MemoryStream bytes;
        if (!reply.ReadStream(bytes)) {
            break;
        }
        TStreamData record(bytes);
        auto dir = std::make_unique<TRepoDirInfo>();
        dir->ReadFromStream(record);
        dir->RootInfo = rootInfo;
        // Checked once the record is read, because its own No has to join the refused ones: with 5
        // refused, 6 below 5 is dropped here, and so is 7 below 6.
        if (refused.contains(parentNo)) {
            refused.insert(dir->No);
            continue;
        }
        // In a depth-first reply the parent is the last node or one of its ancestors, so the climb
        // is enough; the table serves any other order. After 5 below 0 and 6 below 5, an entry for
        // parent 0 climbs 6, 5, 0.
        TRepoDirNode* parent = last;
        while (parent && parent->Record()->No != parentNo) {
            parent = parent->Parent();
        }
        if (!parent) {
            const auto found = byNumber.find(parentNo);
            parent = found == byNumber.end() ? nullptr : found->second;
        }
        if (!parent) {
            WriteLog("Error : Receive Repository Tree Prj#" + std::to_string(mainPrjNo_)
                    + " : no parent " + std::to_string(parentNo) + " for "
                    + PrintableRepoName(dir->Name),
                3);
            continue;
        }
        if (!checkServerName(dir->Name, rootName + GetNamesPath(parent))) {
            refused.insert(dir->No);
            continue;
        }
        last = parent->AddChild(std::move(dir));
        // For a number that comes twice, the first node stays in the table.
        byNumber.emplace(last->Record()->No, last);
        if (trans) {
            trans->SetProgressPos(i);
        }
    }
    root->SortSubtree(LessDir);
    reply.Clear();
}

// namesPath has to be the node's own path below the root, empty or ending in a backslash, because
// each child's path adds a name and a backslash to it. Folders are added to whatever children the
// node has, so a rescan needs those removed first.
void TRepoUIProc::ScanLocalTree(const std::string& namesPath, int depth, TRepoDirNode* node) {
    struct Open {
        TRepoDirNode* node;
        std::string path;
        int depth;
    };
    TRepoRootInfo* root = GetRootNode(node)->Record()->RootInfo;
    if (!root) {
        return;
    }
    std::vector<Open> open { { node, namesPath, depth } };
    while (!open.empty()) {
        Open o = std::move(open.back());
        open.pop_back();
        const auto folder = RepoLocalFolder(root->LocalHome, o.path);
        if (!folder) {
            continue;
        }
        TStringList subfolders; // links to folders are not listed
        ListSubfolders(*folder, subfolders);
        for (const std::string& full : subfolders) {
            const std::string localName = full.substr(full.find_last_of('/') + 1);
            const auto name = LocalNameToRepo(localName);
            if (!name || !IsAcceptedRepoName(*name)) {
                AddRefusedLocalLine(
                    "Skip Local Directory (Invalid Name) : " + PrintableLocalName(full));
                continue;
            }
            auto dir = std::make_unique<TRepoDirInfo>();
            dir->Name = *name;
            dir->RootInfo = root;
            TRepoDirNode* child = o.node->AddChild(std::move(dir));
            open.push_back({ child, o.path + *name + "\\", o.depth + 1 });
        }
    }
}

void TRepoUIProc::AssignUsers(TRepoDirNode* node, const TPrjUserAdvList& entries) {
    const TRepoDirNode* end = NextNodeAfterSubtree(node);
    for (TRepoDirNode* n = node; n && n != end; n = NextNodeInTreeOrder(n)) {
        TRepoDirInfo& dir = *n->Record();
        TPrjUsersList& users = dir.GetUsers();
        users.Clear();
        // Entries of one directory must stand next to each other: the loop copies from the first
        // and ends at another OwnerNo. With owners 3, 3, 5, directory 3 gets two users; a negative
        // first skips the loop and leaves the directory without users.
        const int first = entries.FindContainer(dir.No);
        for (int i = first; first >= 0 && i < entries.Count(); ++i) {
            const TPrjUser* entry = entries.GetUser(i);
            if (entry->OwnerNo != dir.No) {
                break;
            }
            users.Add(std::make_unique<TPrjUser>(*entry));
        }
    }
    TCalcPermission calc(login_.Identity);
    // For a root, the subtree view hides the roots beside it, so the calculation stays in this
    // tree.
    calc.CalcDirTree(AsSubtree(node));
}

void TRepoUIProc::PruneServerTree() {
    // Runs backwards so that children come before their parents. If A holds only B and neither has
    // a permission, B is deleted, A then has no children and goes too; with a permission on B both
    // stay, so the way to B remains.
    for (TRepoDirNode* n = serverTree_.LastNode(); n;) {
        // Taken before n may be freed.
        TRepoDirNode* prev = PrevNodeInTreeOrder(n);
        if (n->Parent() && !n->HasChildren() && !HasAnyRepoPermission(n->Record()->Permissions)) {
            n->Parent()->DeleteChild(n);
        }
        n = prev;
    }
}

void TRepoUIProc::ClearSide(bool local, TSockThread* thread) {
    const auto clear = [this, local] {
        try {
            // The handler comes before the clearing, while the records still exist, so that views
            // can let go of them.
            if (OnSideCleared) {
                OnSideCleared(local);
            }
            FullTree(local).Clear();
        } catch (const std::exception&) {
            WriteLog(std::string("Error : Clear Repository Tree :")
                    + (local ? "tvRealLocDir" : "tvRealSvrDir"),
                3);
        }
    };
    if (thread) {
        thread->SyncMethod(clear);
    } else {
        clear();
    }
}

TRepoDirNode* TRepoUIProc::AddFullNode(
    bool local, TRepoDirNode* parent, std::unique_ptr<TRepoDirInfo> dir) {
    return parent ? parent->AddChild(std::move(dir)) : FullTree(local).AddRoot(std::move(dir));
}

void TRepoUIProc::DeleteSubtree(TRepoDirNode* node, bool withNode) {
    if (!node) {
        return;
    }
    if (!withNode) {
        node->DeleteChildren();
    } else if (TRepoDirNode* parent = node->Parent()) {
        parent->DeleteChild(node);
    } else {
        serverTree_.DeleteRoot(node);
        localTree_.DeleteRoot(node);
    }
}

// Looks for a free twin among the children of the parent's twin, so the parent has to be paired
// first; without a parent or its twin nothing happens. An old pair of the node is not undone here
// and must be cut beforehand.
void TRepoUIProc::PairDirectory(TRepoDirNode* node, bool local) {
    TRepoDirNode* parent = node ? node->Parent() : nullptr;
    TRepoDirNode* twinParent = parent ? TwinNodeOf(parent->Record()) : nullptr;
    if (!twinParent) {
        return;
    }
    TRepoDirInfo* dir = node->Record();
    // A name of this side's that stands exactly as another's there pairs with it instead.
    const auto claimed = [parent, node](const std::string& name) {
        for (TRepoDirNode* s = parent->FirstChild(); s; s = s->NextSibling()) {
            if (s != node && s->Record()->Name == name) {
                return true;
            }
        }
        return false;
    };
    // With Sub and sub on this side and only Sub on the other, sub passes its one candidate by
    // because its neighbour claims it, and Sub gets it whichever of them is paired first.
    TRepoDirNode* twin = nullptr;
    for (TRepoDirNode* c = twinParent->FirstChild(); c; c = c->NextSibling()) {
        TRepoDirInfo* other = c->Record();
        const TRepoDirInfo& server = local ? *other : *dir;
        // A refused server name never meets a local folder.
        if (!SameRepoName(other->Name, dir->Name) || other->GetTwinDir()
            || !IsAcceptedRepoName(server.Name)) {
            continue;
        }
        if (other->Name == dir->Name) {
            twin = c;
            break;
        }
        // Of names that differ only in case, the first one free.
        if (!twin && !claimed(other->Name)) {
            twin = c;
        }
    }
    if (!twin) {
        return;
    }
    TRepoDirInfo* other = twin->Record();
    dir->SetTwin(twin);
    other->SetTwin(node);
    const TRepoDirInfo& server = local ? *other : *dir;
    TRepoDirInfo& localDir = local ? *dir : *other;
    localDir.OwnerNo = server.OwnerNo;
    localDir.OwnerID = server.OwnerID;
}

// Tree order visits a parent before its children, as PairDirectory needs. The node itself is not
// paired here, so it should have its twin already.
void TRepoUIProc::PairSubtree(TRepoDirNode* node, bool local) {
    const TRepoDirNode* end = NextNodeAfterSubtree(node);
    for (TRepoDirNode* n = node->FirstChild(); n && n != end; n = NextNodeInTreeOrder(n)) {
        PairDirectory(n, local);
    }
}

void TRepoUIProc::UnpairSubtree(TRepoDirNode* node, bool local, bool withNode) {
    const TRepoDirNode* end = NextNodeAfterSubtree(node);
    for (TRepoDirNode* n = withNode ? node : node->FirstChild(); n && n != end;
         n = NextNodeInTreeOrder(n)) {
        UnpairRecord(n->Record(), local);
    }
}

// The old pair is cut before a new one is sought, since a directory that still has a twin is
// passed over as a candidate. On a change from Docs to docs, the old twin Docs is thus free and
// can be found again.
void TRepoUIProc::SetDirectoryName(TRepoDirInfo& dir, bool local, const std::string& name) {
    dir.Name = name;
    if (dir.GetTwinDir()) {
        UnpairRecord(&dir, local);
    }
    PairDirectory(FullNodeOf(&dir), local);
}

int TRepoUIProc::CompareDirs(const TRepoDirNode* a, const TRepoDirNode* b) {
    return CompareNatural(a->Text(), b->Text());
}

// Has to run before the methods that build on projectFolder_. For project 7, root 3 then gets the
// folder PRJ_7/3/ below the info folder.
void TRepoUIProc::SetProjectFolder(int32_t mainPrjNo) {
    mainPrjNo_ = mainPrjNo;
    projectFolder_ = repoInfoFolder_ + "PRJ_" + std::to_string(mainPrjNo) + "/";
    ForceFolders(projectFolder_);
}

std::string TRepoUIProc::GetRootFolder(int32_t rootNo) const {
    return projectFolder_ + std::to_string(rootNo) + "/";
}

bool TRepoUIProc::SaveRootState(const TRepoRootInfo& root) const {
    const std::string folder = GetRootFolder(root.No);
    if (!ForceFolders(folder)) {
        return false;
    }
    TStreamData record;
    record.WriteIntegerByName(login_.Identity.UserNo, "USER_NO");
    record.WriteStringByName(login_.UserID, "USER_ID");
    record.WriteStringByName(root.LocalHome, "PATH");
    return record.SaveToFile(folder + RootStateFile);
}

bool TRepoUIProc::LoadRootState(TRepoRootInfo& root) const {
    const std::string file = GetRootFolder(root.No) + RootStateFile;
    TStreamData record;
    if (!LoadStateFile(record, file)) {
        return false;
    }
    // Both number and ID must match; a file without USER_NO gives -1. LocalHome is written only
    // after the last check, so a false result leaves the root unchanged.
    const int32_t userNo = record.ReadIntegerByName("USER_NO", -1);
    const std::string userId = record.ReadStringByName("USER_ID");
    if (userNo != login_.Identity.UserNo || userId != login_.UserID) {
        return false;
    }
    // Cut right after a field, the record is whole yet has no folder to give.
    const std::string path = record.ReadStringByName("PATH");
    if (path.empty()) {
        LogUnusableStateFile(file, "no PATH");
        return false;
    }
    root.LocalHome = AddTrailingBackslash(path);
    return true;
}

std::string TRepoUIProc::GetPresetFilePath() const {
    return projectFolder_ + PresetFile;
}

// An exact name wins even when another spelling stands before it: with A.txt at 0 and a.txt at 5,
// a.txt gives 5. Only after the whole list does the first other spelling count.
TRepoFileInfo* TRepoUIProc::FindFileByName(TRepoDirInfo* dir, std::string_view name) {
    if (!dir || !dir->HasFileList()) {
        return nullptr;
    }
    const TRepoFileList& files = dir->GetFileList();
    TRepoFileInfo* other = nullptr;
    for (int i = 0; i < files.FileCount(); ++i) {
        if (files.GetFile(i)->Name == name) {
            return files.GetFile(i);
        }
        if (!other && SameRepoName(files.GetFile(i)->Name, name)) {
            other = files.GetFile(i);
        }
    }
    return other;
}

void TRepoUIProc::PairFileLists(TRepoDirInfo* server, TRepoDirInfo* local) {
    if (!server || !local) {
        return;
    }
    // Comes before the test of the server's list, so that old twins go even when there is nothing
    // to pair with.
    local->ClearFileTwins();
    if (!server->HasFileList()) {
        return;
    }
    // By name, a pass for exact names and one for other letter case: a folder may hold a
    // hundred thousand files, and "Case.txt" and "case.txt" may both stand on either side.
    // The exact pass looks at the names where they are, which nothing changes meanwhile.
    const TExactNames exact(local->HasFileList() ? &local->GetFileList() : nullptr);
    std::unordered_map<std::string, TRepoFileInfo*> lower;
    const TRepoFileList& files = server->GetFileList();
    const auto pair = [](TRepoFileInfo* file, TRepoFileInfo* twin) {
        file->SetTwin(twin);
        twin->OwnerNo = file->OwnerNo;
        twin->OwnerID = file->OwnerID;
    };
    std::vector<TRepoFileInfo*> unpaired;
    for (int i = 0; i < files.FileCount(); ++i) {
        TRepoFileInfo* file = files.GetFile(i);
        file->SetTwin(nullptr);
        if (file->Refused) {
            continue;
        }
        TRepoFileInfo* found = exact.Find(file->Name);
        if (found && !found->Twin()) {
            pair(file, found);
        } else {
            unpaired.push_back(file);
        }
    }
    if (unpaired.empty() || !local->HasFileList()) {
        return;
    }
    // The first free one in the list's order.
    const TRepoFileList& own = local->GetFileList();
    for (int i = 0; i < own.FileCount(); ++i) {
        // Filled after the exact pass is complete, so a file differing only in case cannot take
        // one whose exact partner comes later in the list.
        if (!own.GetFile(i)->Twin()) {
            lower.emplace(RepoLowerCase(own.GetFile(i)->Name), own.GetFile(i));
        }
    }
    for (TRepoFileInfo* file : unpaired) {
        const auto found = lower.find(RepoLowerCase(file->Name));
        if (found != lower.end() && !found->second->Twin()) {
            pair(file, found->second);
        }
    }
}

void TRepoUIProc::SetOnLogLine(TLogLineEvent handler) {
    // Waits for log calls under way, so once this returns the old handler is no longer running. A
    // handler must not call this itself, as it runs with the same mutex held.
    std::lock_guard lock(logMutex_);
    onLogLine_ = std::move(handler);
}

void TRepoUIProc::AddLogLine(const std::string& text, TRepoLogColour colour, TSockThread*) {
    std::shared_lock lock(logMutex_);
    if (onLogLine_) {
        onLogLine_(plat::AnsiCodec::ToUnicode(text), colour);
    }
}

void TRepoUIProc::AddRefusedLocalLine(const std::string& line) {
    {
        // Held for the set alone and let go before the handler runs. insert tells whether the line
        // is new, so repeated scans report a folder once.
        std::lock_guard lock(refusedLocalMutex_);
        if (!refusedLocal_.insert(line).second) {
            return;
        }
    }
    WriteLog(line, 3);
    std::shared_lock lock(logMutex_);
    if (onLogLine_) {
        onLogLine_(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())),
            TRepoLogColour::Red);
    }
}
