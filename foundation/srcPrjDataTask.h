#pragma once

#include "foundation/TaskRights.h"
#include "foundation/srcPrjData.h"
#include "foundation/srcPrjDataUser.h"

#include <cstdint>
#include <string>
#include <string_view>

// Everything that can own a row of the Gantt chart, with the chart's edit copy of its dates.
class TGantData {
public:
    TGantData() { ClearGanttLinks(); }
    virtual ~TGantData() = default;
    TGantData(const TGantData&) = delete;
    TGantData& operator=(const TGantData&) = delete;

    void ClearGanttLinks();

    // The chart's row and time item showing this record; kept by the chart, not owned.
    void* ChartRow = nullptr;
    void* ChartTimeItem = nullptr;
    TDateTime EditStart = 0;
    TDateTime EditEnd = 0;
    bool EditUseWorkingDays = false;
    uint16_t EditWorkingDays = 0;
    bool EditUseActual = false;
    TDateTime EditActualEnd = 0;
    uint16_t EditActualDays = 0;
    uint8_t EditDateKind = 0;
};

// The Gantt types of a container's dates.
enum TTaskDateKind : uint8_t {
    dkNone = 0,
    dkPeriod = 1,
    dkPoint = 2,
    dkPeriodBlock = 3,
};

// How a caption shows the dates.
enum TTaskDateDisplay : uint8_t {
    ddNone = 0,
    ddDayMonthYear = 1, // "dd/MMM/yy"
    ddMonthYear = 2, // "MMM/yy"
    ddQuarter = 3,
};

// A container record (the project's own record has the same form): 29 untagged fields.
class TTaskBase : public TGantData {
public:
    virtual std::string GetRights() const;
    virtual void SetRights(std::string_view rights);
    virtual TPrjSvc* GetPrjSvc() const;
    virtual int32_t GetPrjNo() const;
    virtual int32_t GetMainPrjNo() const;
    virtual std::string GetDisplayText() const;
    virtual void WriteToStream(TStreamData& record) const;
    virtual void ReadFromStream(TStreamData& record);

    // The stored fields, not the Gantt links or edit copy, not the selected log.
    void Assign(const TTaskBase& other);

    // By the date kind, each date printed with the format; empty for kind 0.
    std::string GetDateText(std::string_view dateFormat) const;
    std::string GetQuarterText() const;
    std::string GetCaption() const;
    // The caption and the log count.
    std::string GetCaptionWithVersion() const;

    bool CanReadLogs() const;
    bool CanCreateChild() const;
    bool CanModify(int32_t userNo, std::string_view userId) const;
    bool CanDelete(int32_t userNo, std::string_view userId) const;

    int32_t No = 0;
    std::string Name;
    int32_t OwnerNo = 0;
    std::string OwnerID = "unassigned";
    bool OwnerIsGroup = false;
    int32_t CoordinatorNo = 0;
    std::string CoordinatorID = "unassigned";
    bool CopyOwnerToChild = false;
    TDateTime StartDate = 0;
    TDateTime EndDate = 0;
    bool UseWorkingDays = true;
    uint16_t WorkingDays = 1;
    bool UseActual = false;
    TDateTime ActualEndDate = 0;
    uint16_t ActualDays = 0;
    int32_t FontColor = 0;
    int32_t BgColor = 0xFFFFFF;
    TDateTime LastLogDate = 0;
    int32_t LogCount = 0;
    bool Read = false;
    uint8_t DateKind = dkPeriod;
    std::string ClassID;
    std::string ClassData;
    uint8_t Status = 0;
    int32_t Order = 0;
    bool ShowNumber = false;
    uint8_t DateDisplay = ddNone;
    int32_t LogExpirationDays = 0;
    bool Virtual = false;

    // Not streamed: the log the Logs tab showed last, -1 none.
    int32_t SelectedLogNo = -1;
    int32_t& ActiveReadingLog() { return SelectedLogNo; }

private:
    bool OwnedBy(int32_t userNo, std::string_view userId) const;
};

// A container as the task tree needs it: four more untagged fields.
class TTaskInfoData : public TTaskBase {
public:
    void WriteToStream(TStreamData& record) const override;
    void ReadFromStream(TStreamData& record) override;
    // Adds the parent, the status-icon mode and the supportive icon, not the mini-tree flag.
    void Assign(const TTaskInfoData& other);

    int32_t ParentNo = 0;
    bool StatusIconMode = false;
    uint8_t SupportiveIcon = 0;
    bool MiniTreeRoot = false;
};

// A container node of a project's tree.
class TTaskInfo : public TTaskInfoData {
public:
    explicit TTaskInfo(TPrjSvc* prjSvc = nullptr)
        : PrjSvc(prjSvc) { }

    std::string GetRights() const override { return Rights; }
    void SetRights(std::string_view rights) override { Rights = rights; }
    TPrjSvc* GetPrjSvc() const override { return PrjSvc; }
    int32_t GetPrjNo() const override;
    int32_t GetMainPrjNo() const override;
    // Outside status-icon mode the caption alone.
    std::string GetDisplayText() const override;
    // Adds a deep copy of the permission entries.
    void Assign(const TTaskInfo& other);

    TPrjSvc* PrjSvc; // not owned
    std::string Rights { NoRights }; // effective rights
    TPrjUsersList Permissions; // the entries attached to this container
    void* FullTreeNode = nullptr; // kept by the tree builder
    int32_t MiniTreeGeneration = 0;
    void* MiniTreeNode = nullptr; // valid while the generation matches the builder's
};

// A container as the coordination server sends it: the project and the ancestor path.
class TTeamTaskData : public TTaskBase {
public:
    int32_t GetPrjNo() const override { return PrjNo; }
    void WriteToStream(TStreamData& record) const override;
    void ReadFromStream(TStreamData& record) override;
    void Assign(const TTeamTaskData& other);

    int32_t PrjNo = 0;
    // The ancestors' numbers from the project root (0) down, each followed by "|".
    std::string AncestorPath;
};

// "Q" + quarter + "/" + two-digit year.
std::string FormatQuarter(TDateTime date);
// "[a > b]", or "[a]" when the two are equal.
std::string FormatDateRange(std::string_view a, std::string_view b);
// d, dd, m, mm, mmm (English month abbreviation, whatever the locale), yy and yyyy, letter
// case ignored; every other character as it is.
std::string FormatTaskDate(TDateTime date, std::string_view format);
