#include "client/repository/srcRepoClientData.h"

#include "platform/core/FileTime.h"

#include <algorithm>

namespace {

// Milliseconds since 1601 in UTC.
uint64_t UtcMilliseconds(const TRepoFileBase& file) {
    return plat::FileTime { file.FileTimeLow, file.FileTimeHigh }.Value() / 10000;
}

// 0 this one newer, or as old and larger; 1 older, or as old and smaller; 2 the same.
uint8_t SyncStatusOf(const TRepoFileData& mine, const TRepoFileData& theirs) {
    const uint64_t a = UtcMilliseconds(mine);
    const uint64_t b = UtcMilliseconds(theirs);
    if (a != b) {
        return a < b ? 1 : 0;
    }
    if (mine.Size != theirs.Size) {
        return mine.Size < theirs.Size ? 1 : 0;
    }
    return 2;
}

template <class Entry> Entry* At(const std::vector<std::shared_ptr<Entry>>& list, int index) {
    return index >= 0 && index < static_cast<int>(list.size()) ? list[size_t(index)].get()
                                                               : nullptr;
}

template <class Entry>
std::weak_ptr<Entry> HandleAt(const std::vector<std::shared_ptr<Entry>>& list, int index) {
    if (index < 0 || index >= static_cast<int>(list.size())) {
        return {};
    }
    return list[size_t(index)];
}

} // namespace

TRepoFileInfo::~TRepoFileInfo() {
    SetTwin(nullptr);
}

std::string TRepoFileInfo::GetExtension() const {
    const size_t dot = Name.rfind('.');
    return dot == std::string::npos ? std::string() : Name.substr(dot + 1);
}

void TRepoFileInfo::SetTwin(TRepoFileInfo* other) {
    if (twin_ && twin_ != other) {
        twin_->Unpair();
    }
    if (other && other->twin_ && other->twin_ != this) {
        other->twin_->Unpair();
    }
    twin_ = other;
    if (!other) {
        SyncStatus = 0;
        return;
    }
    other->twin_ = this;
    SyncStatus = SyncStatusOf(*this, *other);
    other->SyncStatus = SyncStatusOf(*other, *this);
}

void TRepoFileInfo::Unpair() {
    twin_ = nullptr;
    SyncStatus = 0;
}

TRepoFilePrefix::~TRepoFilePrefix() {
    SetTwin(nullptr);
}

void TRepoFilePrefix::Assign(const TRepoFilePrefixData& other) {
    static_cast<TRepoFilePrefixData&>(*this) = other;
}

void TRepoFilePrefix::SetTwin(TRepoFilePrefix* other) {
    if (twin_ && twin_ != other) {
        twin_->twin_ = nullptr;
    }
    if (other && other->twin_ && other->twin_ != this) {
        other->twin_->twin_ = nullptr;
    }
    twin_ = other;
    if (other) {
        other->twin_ = this;
    }
}

int ComparePrefixes(const TRepoFilePrefix& a, const TRepoFilePrefix& b, int32_t loginUserNo) {
    const bool ownA = a.OwnerNo == loginUserNo;
    const bool ownB = b.OwnerNo == loginUserNo;
    if (ownA != ownB) {
        return ownA ? -1 : 1;
    }
    if (!ownA) {
        return 0;
    }
    if (a.Name.size() == b.Name.size()) {
        return 0;
    }
    return a.Name.size() > b.Name.size() ? -1 : 1;
}

void TRepoFileList::Clear() {
    ClearFiles();
    ClearPrefixes();
}

TRepoFileInfo* TRepoFileList::AddFile(std::shared_ptr<TRepoFileInfo> file) {
    if (!file) {
        return nullptr;
    }
    files_.push_back(std::move(file));
    return files_.back().get();
}

TRepoFileInfo* TRepoFileList::GetFile(int index) const {
    return At(files_, index);
}

TRepoFileHandle TRepoFileList::GetFileHandle(int index) const {
    return HandleAt(files_, index);
}

TRepoFilePrefix* TRepoFileList::AddPrefix(std::unique_ptr<TRepoFilePrefix> prefix) {
    if (!prefix) {
        return nullptr;
    }
    prefixes_.push_back(std::move(prefix));
    return prefixes_.back().get();
}

TRepoFilePrefix* TRepoFileList::GetPrefix(int index) const {
    return At(prefixes_, index);
}

TRepoPrefixHandle TRepoFileList::GetPrefixHandle(int index) const {
    return HandleAt(prefixes_, index);
}

void TRepoFileList::SortPrefixes(int32_t loginUserNo) {
    std::stable_sort(
        prefixes_.begin(), prefixes_.end(), [loginUserNo](const auto& a, const auto& b) {
            return ComparePrefixes(*a, *b, loginUserNo) < 0;
        });
}

TRepoDirInfo::TRepoDirInfo() {
    TRepoDirInfo::Clear();
}

TRepoDirInfo::~TRepoDirInfo() {
    SetTwin(nullptr);
    for (TRepoDirInfo* dir : std::vector<TRepoDirInfo*>(pairedWithMe_)) {
        dir->SetTwin(nullptr);
    }
}

void TRepoDirInfo::Clear() {
    TRepoDirData::Clear();
    SetTwin(nullptr);
    Permissions = NoRepoPermissions;
    if (userList_) {
        userList_->Clear();
    }
    Stale = true;
    if (fileList_) {
        fileList_->ClearFiles();
    }
    FullNode = nullptr;
    ViewNode = nullptr;
}

void TRepoDirInfo::SetStale(bool value) {
    Stale = value;
    if (fileList_) {
        fileList_->ClearFiles();
    }
}

void TRepoDirInfo::ClearFileTwins() {
    if (!fileList_) {
        return;
    }
    for (int i = 0; i < fileList_->FileCount(); ++i) {
        fileList_->GetFile(i)->SetTwin(nullptr);
    }
}

void TRepoDirInfo::ClearPrefixTwins() {
    if (!fileList_) {
        return;
    }
    for (int i = 0; i < fileList_->PrefixCount(); ++i) {
        fileList_->GetPrefix(i)->SetTwin(nullptr);
    }
}

void TRepoDirInfo::CopyPrefixesFromTwin() {
    TRepoFileList& own = GetFileList();
    own.ClearPrefixes();
    if (!twinDir_ || !twinDir_->HasFileList()) {
        return;
    }
    const TRepoFileList& theirs = twinDir_->GetFileList();
    for (int i = 0; i < theirs.PrefixCount(); ++i) {
        TRepoFilePrefix* original = theirs.GetPrefix(i);
        auto copy = std::make_unique<TRepoFilePrefix>();
        copy->Assign(*original);
        own.AddPrefix(std::move(copy))->SetTwin(original);
    }
}

bool TRepoDirInfo::HasContainerPrefix(int32_t containerNo) const {
    if (!fileList_) {
        return false;
    }
    for (int i = 0; i < fileList_->PrefixCount(); ++i) {
        if (fileList_->GetPrefix(i)->ContainerNo == containerNo) {
            return true;
        }
    }
    return false;
}

void TRepoDirInfo::Assign(const TRepoDirInfo& other) {
    No = other.No;
    Name = other.Name;
    OwnerNo = other.OwnerNo;
    OwnerID = other.OwnerID;
    RootInfo = other.RootInfo;
    Permissions = other.Permissions;
}

TRepoFileList& TRepoDirInfo::GetFileList() {
    if (!fileList_) {
        fileList_ = std::make_unique<TRepoFileList>();
    }
    return *fileList_;
}

TPrjUsersList& TRepoDirInfo::GetUsers() {
    if (!userList_) {
        userList_ = std::make_unique<TPrjUsersList>();
    }
    return *userList_;
}

void TRepoDirInfo::setTwin(void* node, TRepoDirInfo* dir) {
    if (twinDir_) {
        std::erase(twinDir_->pairedWithMe_, this);
    }
    TwinNode = node;
    twinDir_ = node ? dir : nullptr;
    TwinState = node ? 2 : 0;
    if (twinDir_) {
        twinDir_->pairedWithMe_.push_back(this);
    }
}
