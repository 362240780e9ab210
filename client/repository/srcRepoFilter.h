#pragma once

#include "client/repository/srcRepoClientData.h"
#include "client/repository/srcRepoFilterData.h"

#include <cstdint>
#include <string>

// The public presets (from the server) and the private ones (the project's presets file),
// addressed by one index: the public ones first.
class TRepoFilterPresets {
public:
    bool IsPublic(int index) const { return index >= 0 && index < Public.GetCount(); }
    // None for an index outside both lists.
    TRepoFilterData* GetPreset(int index) const;
    int GetBoxIndex(int index, bool isPublic) const;
    int GetCount() const { return Public.GetCount() + Private.GetCount(); }
    // "[Public] name" or "[Private] name"; the preset box shows these in index order.
    std::string GetCaption(int index) const;

    TRepoFilters Public;
    TRepoFilters Private;
};

// The filter of the repository views: which directories the visible trees show and which
// files and prefixes the file lists show.
class TRepoFilterProc : public TRepoFilterData {
public:
    // The ID "${me}" stands for.
    explicit TRepoFilterProc(const std::string& myId);

    void Reset();

    // Name, owner, permission entries and pair state, in that order.
    bool MatchDirectory(TRepoDirInfo& dir);
    // The last directory failed on an exclude keyword and its children go with it.
    bool HidesChildren() const { return Excluded && DirFilter.HideExcludedChildren; }
    bool MatchFile(TRepoFileInfo& file);
    bool MatchPrefix(TRepoFilePrefix& prefix);

    bool MatchDirName(const std::string& name);
    bool MatchOwner(
        const std::string& value, const TStringList& include, const TStringList& exclude) const;
    bool MatchFileOwner(const std::string& ownerId) const;
    bool MatchDirPermissions(TRepoDirInfo& dir) const;
    bool MatchPairState(const TRepoDirInfo& dir) const;
    bool MatchLink(const std::string& lowerName) const;
    bool MatchFileName(const std::string& lowerName) const;
    bool MatchDate(TDateTime localTime) const;
    bool MatchSize(int64_t bytes) const;
    bool MatchSyncState(uint8_t syncStatus) const;

    std::string MyID; // lower case
    bool Excluded = false;
    TStringList LinkedNames; // lower case
    uint8_t LinkMode = 0; // 0 off, 1 link, 2 inverse link
    TRepoFilterPresets Presets;
    bool Applied = false;

private:
    // Steps 1 to 4 of the file test; the caller adds its own.
    bool MatchEntry(TRepoFileBase& entry, bool& decided);
};
