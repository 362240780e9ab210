#pragma once

#include "foundation/RepoRights.h"
#include "foundation/srcPrjDataUser.h"
#include "foundation/srcRepositoryData.h"
#include "platform/ui/TreeNodes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A repository root with what the client keeps of it.
class TRepoRootInfo : public TRepoRootData {
public:
    void Assign(const TRepoRootInfo& other) { *this = other; }

    bool Active = false; // its folder tree is loaded
    std::string LocalHome; // ends with a separator once set
};

// One file of one side (server or local), paired by name with the other side's.
class TRepoFileInfo : public TRepoFileData {
public:
    TRepoFileInfo() = default;
    // The partner is unpaired: it must not keep pointing here.
    ~TRepoFileInfo() override;
    TRepoFileInfo(const TRepoFileInfo&) = delete;
    TRepoFileInfo& operator=(const TRepoFileInfo&) = delete;

    // After the last dot; empty without one.
    std::string GetExtension() const;
    // Pairs this file and the other with each other (none unpairs), unpairing their
    // earlier partners, and sets SyncStatus on both, each from its own side. Times are
    // compared as UTC to the millisecond: local times repeat in the hour the clock goes
    // back.
    void SetTwin(TRepoFileInfo* other);
    TRepoFileInfo* Twin() const { return twin_; } // not owned

    uint8_t SyncStatus = 0; // 0 newer (or as old and larger) or unpaired, 1 older, 2 equal
    void* ListItem = nullptr; // the row showing it, kept by the view
    bool ChangeOwner = false; // the server is to make the signed-in user its owner
    // A server file whose name can never stand for a local file, found so by the listing
    // that read it: shown, never paired.
    bool Refused = false;
    // A local file's GetFileSize64 as its folder's listing read it; Size keeps the low 32
    // bits the server is told. None for a server file.
    std::optional<int64_t> ListedSize;

private:
    void Unpair();

    TRepoFileInfo* twin_ = nullptr;
};

// One container prefix of a folder; a local folder shows linked copies of its server
// twin's prefixes.
class TRepoFilePrefix : public TRepoFilePrefixData {
public:
    TRepoFilePrefix() = default;
    ~TRepoFilePrefix() override;
    TRepoFilePrefix(const TRepoFilePrefix&) = delete;
    TRepoFilePrefix& operator=(const TRepoFilePrefix&) = delete;

    // Every stored field and the cached local date; not the twin.
    void Assign(const TRepoFilePrefixData& other);
    // Links the two with each other (none unlinks), unlinking their earlier partners.
    void SetTwin(TRepoFilePrefix* other);
    TRepoFilePrefix* Twin() const { return twin_; } // not owned

private:
    TRepoFilePrefix* twin_ = nullptr;
};

// Own prefixes (owner is the signed-in user) before the others; of two own ones the
// longer text first; two others compare equal.
int ComparePrefixes(const TRepoFilePrefix& a, const TRepoFilePrefix& b, int32_t loginUserNo);

// A view row refers to an entry by its handle: once the list frees the entry, the handle
// gives nothing instead of a freed record.
using TRepoFileHandle = std::weak_ptr<TRepoFileInfo>;
using TRepoPrefixHandle = std::weak_ptr<TRepoFilePrefix>;

// The files and prefixes of one folder; it owns them all.
class TRepoFileList {
public:
    void Clear();

    TRepoFileInfo* AddFile(std::shared_ptr<TRepoFileInfo> file);
    void ClearFiles() { files_.clear(); }
    int FileCount() const { return static_cast<int>(files_.size()); }
    // None for an index outside the list.
    TRepoFileInfo* GetFile(int index) const;
    TRepoFileHandle GetFileHandle(int index) const;

    TRepoFilePrefix* AddPrefix(std::unique_ptr<TRepoFilePrefix> prefix);
    void ClearPrefixes() { prefixes_.clear(); }
    int PrefixCount() const { return static_cast<int>(prefixes_.size()); }
    TRepoFilePrefix* GetPrefix(int index) const;
    TRepoPrefixHandle GetPrefixHandle(int index) const;
    // By ComparePrefixes; equal ones keep their order.
    void SortPrefixes(int32_t loginUserNo);

private:
    std::vector<std::shared_ptr<TRepoFileInfo>> files_;
    std::vector<std::shared_ptr<TRepoFilePrefix>> prefixes_;
};

// A folder of either side, and the record of a root node (number 0). Its tree nodes are
// kept untyped; SetTwin takes the twin's node type so that the twin's record is known.
class TRepoDirInfo : public TRepoDirData {
public:
    TRepoDirInfo();
    // Every folder paired with this one is unpaired.
    ~TRepoDirInfo() override;
    TRepoDirInfo(const TRepoDirInfo&) = delete;
    TRepoDirInfo& operator=(const TRepoDirInfo&) = delete;

    // The base clear, then no twin, no permissions, no permission entries, no files
    // (prefixes kept), no nodes, stale.
    void Clear() override;
    // Either way the files go: the list is fetched again before it shows.
    void SetStale(bool value);
    void ClearFileTwins();
    void ClearPrefixTwins();
    // Replaces the own prefixes with linked copies of the twin's.
    void CopyPrefixesFromTwin();
    bool HasContainerPrefix(int32_t containerNo) const;
    // Number, name, owner, root and permissions.
    void Assign(const TRepoDirInfo& other);

    // TreeTraits<Node>::Record gives the node's TRepoDirInfo.
    template <class Node> void SetTwin(Node* node) {
        setTwin(node, node ? plat::TreeTraits<Node>::Record(node) : nullptr);
    }
    void SetTwin(std::nullptr_t) { setTwin(nullptr, nullptr); }
    TRepoDirInfo* GetTwinDir() const { return twinDir_; }
    void* GetTwinViewNode() const { return twinDir_ ? twinDir_->ViewNode : nullptr; }

    bool HasFileList() const { return fileList_ != nullptr; }
    TRepoFileList& GetFileList();
    bool NeedsReload() const { return Stale || !fileList_; }
    TPrjUsersList& GetUsers();

    bool Stale = true;
    TDateTime LoadTime = 0;
    void* TwinNode = nullptr; // in the other side's full tree
    uint8_t TwinState = 0; // 2 while paired
    void* FullNode = nullptr;
    void* ViewNode = nullptr; // none while the filter hides it
    std::string Permissions { NoRepoPermissions };
    TRepoRootInfo* RootInfo = nullptr; // not owned

private:
    void setTwin(void* node, TRepoDirInfo* dir);

    std::unique_ptr<TRepoFileList> fileList_;
    std::unique_ptr<TPrjUsersList> userList_;
    TRepoDirInfo* twinDir_ = nullptr;
    // The folders whose twin this one is; a freed folder unpairs them, so that no folder
    // keeps pointing at it, whether or not it pointed back.
    std::vector<TRepoDirInfo*> pairedWithMe_;
};
