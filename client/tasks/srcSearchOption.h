#pragma once

#include "foundation/Unit_Strm.h"
#include "foundation/srcPrjDataUser.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TTaskBase;
class TTaskInfo;
class TTeamTask;

// The keyword that stands for the signed-in user's ID.
inline constexpr char MeKeyword[] = "${me}";

// Whether the text holds one of the keywords: "${me}" (exactly) stands for the user ID and
// hits only a text equal to it, any other keyword hits as a substring. An empty list
// matches every text. Case-sensitive: callers pass lower case.
bool MatchKeywords(std::string_view text, std::string_view userId, const TStringList& keywords);

// The changed-date kinds of the kind boxes; the last is the second radio button's range.
enum TChangedKind : uint8_t {
    ckAnytime = 0,
    ckLastHour = 1,
    ckLast12Hours = 2,
    ckLastDay = 3,
    ckPast2Days = 4,
    ckPast3Days = 5,
    ckPast7Days = 6,
    ckPast30Days = 7,
    ckBetween = 8,
};

// What container and log criteria share.
class TSearchOption {
public:
    TSearchOption() = default;
    virtual ~TSearchOption() = default;
    TSearchOption(const TSearchOption&) = delete;
    TSearchOption& operator=(const TSearchOption&) = delete;

    virtual void Reset();
    // Kinds 1-7 take their range up to now; kind 0 has none, and the range of kind 8 is
    // the picked days'.
    void SetChangedRange(TDateTime now);

    bool Enabled = false;
    TStringList Keywords; // container names or log texts
    TStringList People; // owners or authors
    uint8_t ChangedKind = ckAnytime;
    TDateTime ChangedFrom = 0;
    TDateTime ChangedTo = 0;
};

// The key scopes of the log keywords.
enum TLogKeyScope : uint8_t {
    lksTitle = 0,
    lksBody = 1,
    lksTitleBody = 2,
};

// Log criteria, which only the server can test.
class TSearchLogOption : public TSearchOption {
public:
    explicit TSearchLogOption(std::string userId);

    void Reset() override;
    bool HasLogNo() const { return LogNo > 0; }
    bool HasCriteria() const;
    // Everything but the user ID.
    void Assign(const TSearchLogOption& other);
    // Appends the log-criteria record. The keyword and author lists are held as the server
    // wants them (lower case, "%" escaped) and are written as they are.
    void SaveToStream(TStreamData& record) const;

    const std::string& UserID() const { return userId_; }

    uint8_t KeyScope = lksTitleBody;
    int32_t LogNo = 0; // 0: any
    std::vector<int32_t> PriorityIcons;

private:
    std::string userId_;
};

// The virtual-container criterion.
enum TVirtualCriterion : uint8_t {
    vcAny = 0,
    vcOnlyVirtual = 1,
    vcNoVirtual = 2,
};

// Container criteria, tested on the client. Keywords are lower case.
class TSearchTaskOption : public TSearchOption {
public:
    // The signed-in user's ID; kept in lower case.
    explicit TSearchTaskOption(std::string_view userId);

    void Reset() override;
    bool HasCriteria() const;
    // A container of a project's tree; its place is its ancestors in the full tree.
    bool MatchTaskInfo(const TTaskInfo& task) const;
    // A container of the coordination view; its place is its project.
    bool MatchTeamTask(const TTeamTask& task) const;

    std::string UserID; // what "${me}" stands for
    TStringList PlaceKeywords;
    TStringList CoordinatorKeywords;
    bool UnreadOnly = false;
    bool IncludeDescendants = true;
    uint8_t VirtualCriterion = vcAny;
    TPrjUsersList Permissions;
    bool AnyPermission = false;
    bool GanttDatesOn = false;
    TDateTime GanttFrom = 0;
    TDateTime GanttTo = 0;
    bool StatusIcons = true;
    std::vector<int32_t> IconNumbers;
    TStringList ClassNames;

private:
    // The criteria every kind of container has. icon is the one it shows; kindsAgree says
    // whether that icon is of the kind the option asks for.
    bool matchCommon(const TTaskBase& task, int icon, bool kindsAgree) const;
    bool matchPermissions(const TTaskInfo& task) const;
};
