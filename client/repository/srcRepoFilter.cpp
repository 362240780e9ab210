#include "client/repository/srcRepoFilter.h"

#include "client/repository/srcRepoNames.h"

#include <algorithm>
#include <cmath>

namespace {

bool ContainsAny(const std::string& text, const TStringList& keywords) {
    return std::any_of(keywords.begin(), keywords.end(),
        [&](const std::string& k) { return text.find(k) != std::string::npos; });
}

} // namespace

TRepoFilterData* TRepoFilterPresets::GetPreset(int index) const {
    if (IsPublic(index)) {
        return Public.GetItem(index);
    }
    return Private.GetItem(index - Public.GetCount());
}

int TRepoFilterPresets::GetBoxIndex(int index, bool isPublic) const {
    return isPublic ? index : Public.GetCount() + index;
}

std::string TRepoFilterPresets::GetCaption(int index) const {
    const TRepoFilterData* preset = GetPreset(index);
    if (!preset) {
        return {};
    }
    return std::string(IsPublic(index) ? "[Public] " : "[Private] ") + preset->Name;
}

TRepoFilterProc::TRepoFilterProc(const std::string& myId)
    : MyID(RepoLowerCase(myId)) {
    DirFilter.Clear();
    FileFilter.Clear();
}

void TRepoFilterProc::Reset() {
    Excluded = false;
    DirFilter.Clear();
    FileFilter.Clear();
}

bool TRepoFilterProc::MatchDirectory(TRepoDirInfo& dir) {
    return MatchDirName(dir.Name)
        && MatchOwner(dir.OwnerID, DirFilter.IncludeOwners, DirFilter.ExcludeOwners)
        && MatchDirPermissions(dir) && MatchPairState(dir);
}

bool TRepoFilterProc::MatchDirName(const std::string& name) {
    Excluded = false;
    const std::string lower = RepoLowerCase(name);
    if (!DirFilter.IncludeNames.empty() && !ContainsAny(lower, DirFilter.IncludeNames)) {
        return false;
    }
    if (ContainsAny(lower, DirFilter.ExcludeNames)) {
        Excluded = true;
        return false;
    }
    return true;
}

bool TRepoFilterProc::MatchOwner(
    const std::string& value, const TStringList& include, const TStringList& exclude) const {
    const std::string v = RepoLowerCase(value);
    const auto matches = [&](const std::string& entry) {
        return entry == "${me}" ? MyID == v : v.find(entry) != std::string::npos;
    };
    if (!include.empty() && std::none_of(include.begin(), include.end(), matches)) {
        return false;
    }
    return std::none_of(exclude.begin(), exclude.end(), matches);
}

bool TRepoFilterProc::MatchFileOwner(const std::string& ownerId) const {
    return MatchOwner(ownerId, FileFilter.IncludeOwners, FileFilter.ExcludeOwners);
}

bool TRepoFilterProc::MatchDirPermissions(TRepoDirInfo& dir) const {
    if (DirFilter.AnyUser) {
        if (dir.GetUsers().Count() > 0) {
            return true;
        }
        TRepoDirInfo* twin = dir.GetTwinDir();
        return twin != nullptr && twin->GetUsers().Count() > 0;
    }
    const TPrjUsersList& wanted = DirFilter.Users;
    if (wanted.Count() == 0) {
        return true;
    }
    const TPrjUsersList& own = dir.GetUsers();
    for (int i = 0; i < wanted.Count(); ++i) {
        if (own.HasUser(*wanted.GetUser(i))) {
            return true;
        }
    }
    return false;
}

bool TRepoFilterProc::MatchPairState(const TRepoDirInfo& dir) const {
    switch (DirFilter.PairState) {
    case 1:
        return dir.GetTwinDir() != nullptr;
    case 2:
        return dir.GetTwinDir() == nullptr;
    default:
        return true;
    }
}

bool TRepoFilterProc::MatchLink(const std::string& lowerName) const {
    const bool found = ContainsAny(lowerName, LinkedNames);
    return LinkMode == 1 ? found : !found;
}

bool TRepoFilterProc::MatchFileName(const std::string& lowerName) const {
    if (!FileFilter.IncludeNames.empty() && !ContainsAny(lowerName, FileFilter.IncludeNames)) {
        return false;
    }
    return !ContainsAny(lowerName, FileFilter.ExcludeNames);
}

bool TRepoFilterProc::MatchDate(TDateTime localTime) const {
    switch (FileFilter.DateOp) {
    case 1:
        return std::floor(localTime) == std::floor(FileFilter.Date);
    case 2:
        return localTime < FileFilter.Date;
    case 3:
        return localTime > FileFilter.Date;
    default:
        return true;
    }
}

bool TRepoFilterProc::MatchSize(int64_t bytes) const {
    // In 64 bits: a size limit of a few million kilobytes must not wrap.
    const int64_t limit = int64_t(FileFilter.Size) * 1024;
    switch (FileFilter.SizeOp) {
    case 1:
        return bytes == limit;
    case 2:
        return bytes < limit;
    case 3:
        return bytes > limit;
    default:
        return true;
    }
}

bool TRepoFilterProc::MatchSyncState(uint8_t syncStatus) const {
    switch (FileFilter.SyncState) {
    case 1:
        return syncStatus == 2;
    case 2:
        return syncStatus == 0;
    case 3:
        return syncStatus == 1;
    default:
        return true;
    }
}

bool TRepoFilterProc::MatchEntry(TRepoFileBase& entry, bool& decided) {
    decided = true;
    if (!Applied && LinkMode == 0) {
        return true;
    }
    const std::string n = RepoLowerCase(entry.Name);
    const bool linked = LinkMode != 0 ? MatchLink(n) : true;
    if (!Applied) {
        return linked;
    }
    decided = false;
    return linked && MatchFileName(n) && MatchFileOwner(entry.OwnerID)
        && MatchDate(entry.GetFileDate());
}

bool TRepoFilterProc::MatchFile(TRepoFileInfo& file) {
    bool decided = false;
    const bool match = MatchEntry(file, decided);
    if (decided || !match) {
        return match;
    }
    return MatchSize(file.Size) && MatchSyncState(file.SyncStatus);
}

bool TRepoFilterProc::MatchPrefix(TRepoFilePrefix& prefix) {
    bool decided = false;
    return MatchEntry(prefix, decided);
}
