#pragma once

#include "foundation/Unit_Strm.h"

#include <cstdint>
#include <string>

// Base of favourite groups and links. Public marks the shared favourites; the reader sets
// it from the part of the reply the node came from, it is never on the wire.
class TFavouriteNode {
public:
    virtual ~TFavouriteNode() = default;
    bool Public = false;
};

class TFavouriteGroup : public TFavouriteNode {
public:
    int32_t GroupNo = 0;
    std::string GroupName;
};

// Group number and name, the next two untagged fields.
void ReadFavouriteGroup(TFavouriteGroup& group, TStreamData& data);

enum TFavouriteKind : uint8_t {
    fkNone = 0,
    fkContainer = 1,
    fkRepository = 2,
};

class TFavouriteLink : public TFavouriteNode {
public:
    // Thirteen untagged fields; reading replaces the filter list with the one read.
    void ReadFromStream(TStreamData& data);
    void WriteToStream(TStreamData& data) const;
    // Every field and the public flag.
    virtual void Assign(const TFavouriteLink& other);
    // Empty for kind 0, the container address for kind 1, the directory address for kind 2.
    std::string GetAddress() const;

    int32_t LinkNo = 0; // 0 until the server numbers a new link
    int32_t GroupNo = 0;
    int32_t MainPrjNo = 0;
    int32_t PrjNo = 0;
    int32_t TaskNo = 0; // 0 for a repository link
    uint8_t Kind = fkNone;
    std::string Name;
    // Container: the names from the root, each followed by "\". Directory: the decoded
    // path, ending with "\".
    std::string Hierarchy;
    std::string NoPath; // container numbers from the root, each followed by "|"
    bool NoticeChanges = false;
    bool NoticeSubChanges = false;
    TStringList Filters;
};

// One change of a watched container.
class TTaskChangeLogData {
public:
    int32_t PrjNo = 0;
    int32_t TaskNo = 0;
    std::string TaskName;
    std::string Hierarchy;
    std::string NoPath; // "|"-separated numbers from the project's root container
    TDateTime ChangeTime = 0;
    int32_t OwnerNo = 0;
    bool OwnerIsGroup = false;
};

// The next eight untagged fields.
void ReadChangeEntry(TTaskChangeLogData& change, TStreamData& data);
