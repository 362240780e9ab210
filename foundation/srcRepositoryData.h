#pragma once

#include "platform/core/DateTime.h"

#include <cstdint>
#include <string>

class TStreamData;

using TDateTime = plat::TDateTime;

// The base records of a project's repositories as the repository server sends them; the
// repository views derive their own records from these.

// A repository root.
class TRepoRootData {
public:
    TRepoRootData() = default;
    virtual ~TRepoRootData() = default;

    // Rewinds, then reads the named fields; a missing one reads as 0, false or empty.
    void ReadFromStream(TStreamData& record);
    // Empties the record and writes "NO", "NAME", "ROOT", "FIXED", "LOCKED", "UNO", "UID".
    void WriteToStream(TStreamData& record) const;

    int32_t No = 0;
    std::string Name;
    std::string Root; // the home directory
    bool Fixed = true; // users cannot change the home directory
    bool Locked = false;
    int32_t OwnerNo = -1;
    std::string OwnerID = "Unknown";
};

// A folder of a repository.
class TRepoDirData {
public:
    // Runs this class's Clear. C++ does not dispatch to a descendant's override from here,
    // so a descendant with its own Clear calls it in its constructor.
    TRepoDirData() { TRepoDirData::Clear(); }
    virtual ~TRepoDirData() = default;

    // Number -1, no name, no owner; the expiration stays.
    virtual void Clear();
    // The named fields "No", "NAME", "UNO", "UID", "EXP"; a missing one reads as 0 or empty.
    void ReadFromStream(TStreamData& record);
    bool HasExpiration() const { return ExpDays > 0; }

    int32_t No = -1;
    std::string Name;
    int32_t OwnerNo = -1;
    std::string OwnerID = "Unknown";
    int32_t ExpDays = 0; // 0 or less: none
};

// What a file and a container prefix share.
class TRepoFileBase {
public:
    explicit TRepoFileBase(bool isPrefix)
        : isPrefix_(isPrefix) { }
    virtual ~TRepoFileBase() = default;

    bool IsPrefix() const { return isPrefix_; }
    // The file time as a local date-time, converted on first use and kept.
    TDateTime GetFileDate();

    std::string Name; // the file name, or the prefix text
    uint32_t FileTimeLow = 0;
    uint32_t FileTimeHigh = 0;
    int32_t OwnerNo = -1;
    std::string OwnerID = "Unknown";

private:
    bool isPrefix_;
    TDateTime localDate_ = 0; // 0: not yet converted
};

// A file of a repository folder.
class TRepoFileData : public TRepoFileBase {
public:
    TRepoFileData()
        : TRepoFileBase(false) { }

    // "NAME", "UTCL", "UTCH", "SIZE", "UNO", "UID"; a missing one reads as 0 or empty.
    void ReadFromStream(TStreamData& record);

    int32_t Size = 0;
};

// A container prefix of a folder: files whose names begin with it belong to that container.
class TRepoFilePrefixData : public TRepoFileBase {
public:
    TRepoFilePrefixData()
        : TRepoFileBase(true) { }

    // The thirteen untagged fields from the current position.
    void ReadFromStream(TStreamData& record);

    int32_t ProjectNo = 0;
    int32_t ContainerNo = 0;
    // The entry carries the container's state and class, which then govern which files
    // may be added under the prefix.
    bool StateFlag = false;
    std::string ClassName;
    uint8_t State = 0;
    uint8_t Icon = 0;
    bool Overlay = false;
    bool Faded = false;
};
