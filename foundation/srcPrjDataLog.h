#pragma once

#include "foundation/Unit_Strm.h"

#include <cstdint>
#include <string>
#include <vector>

// One attachment of a log; the date is a DOS packed date-time.
struct TFileInfo {
    void ReadFromStream(TStreamData& record);
    void WriteToStream(TStreamData& record) const;

    std::string Name;
    int32_t Size = 0;
    int32_t Date = 0;
};

// The attachment list of a log. Stream form: named "CNT", then untagged name, size, date.
class TFiles {
public:
    virtual ~TFiles() = default;

    void ReadFromStream(TStreamData& record);
    void WriteToStream(TStreamData& record) const;
    void Assign(const TFiles& other) { items_ = other.items_; }

    int Add(std::string name, int32_t size, int32_t date);
    int Count() const { return static_cast<int>(items_.size()); }
    // False, and the entry unchanged, for an index outside the list.
    bool GetItem(int index, TFileInfo& entry) const;
    void Clear() { items_.clear(); }
    // By name, in natural order.
    void Sort();

private:
    std::vector<TFileInfo> items_;
};

// The thread fields of a log header.
class TTaskLogHeadRefNum {
public:
    virtual ~TTaskLogHeadRefNum() = default;

    int32_t LogNo = 0;
    // The first log of the thread.
    int32_t RefLogNo = 0;
    int32_t ReplySeq = 0;
    // 0 for a thread's first log, 1 and more for replies.
    int32_t ReplyDepth = 0;
    bool Manifest = false;
    // A state number, shown with that state's image and name.
    uint8_t Priority = 1;

    int32_t& ReplyLevel() { return ReplyDepth; }
    int32_t ReplyLevel() const { return ReplyDepth; }
    uint8_t& LogIcon() { return Priority; }
    uint8_t LogIcon() const { return Priority; }
};

// One log header: 16 untagged fields, then the attachments as an untagged sub-record.
class TTaskLogHead : public TTaskLogHeadRefNum {
public:
    void ReadFromStream(TStreamData& record);
    void WriteToStream(TStreamData& record) const;
    // Every field, the unstreamed ones and the attachments included.
    void Assign(const TTaskLogHead& other) { *this = other; }

    std::string Title;
    std::string AuthorID;
    int32_t AuthorNo = 0;
    // Body plus attachments, in bytes.
    int32_t TotalSize = 0;
    TDateTime Created = 0;
    TDateTime Updated = 0;
    int32_t ViewCount = 0;
    TFiles Files;
    bool Read = false;
    int32_t FontColor = 0;
    int32_t BgColor = 0xFFFFFF;
    // Not streamed: the local body file matches the updated date.
    bool BodyCached = false;
    // Not streamed: the author's index in the user tree, -2 not looked up, -1 not found.
    int32_t AuthorIndex = -2;
};

// One row of a container's history; the client only reads it.
class TTaskHistoryLog {
public:
    void ReadFromStream(TStreamData& record);

    int32_t RowNo = 0;
    TDateTime DateTime = 0;
    std::string UserID;
    std::string Description;
};
