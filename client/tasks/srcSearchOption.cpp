#include "client/tasks/srcSearchOption.h"

#include "client/tasks/srcTaskTreeNodes.h"
#include "client/tasks/srcTeams.h"
#include "foundation/srcPrjDataTask.h"
#include "platform/core/AnsiCodec.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double Hour = 1.0 / 24;

// Some keyword occurs in the (lower-case) text; an empty list holds for every text.
bool ContainsAny(std::string_view text, const TStringList& keywords) {
    return keywords.empty()
        || std::any_of(keywords.begin(), keywords.end(),
            [&](const std::string& k) { return text.find(k) != std::string_view::npos; });
}

bool ContainsAnyIn(const std::vector<std::string>& texts, const TStringList& keywords) {
    return std::any_of(
        texts.begin(), texts.end(), [&](const std::string& t) { return ContainsAny(t, keywords); });
}

template <class T> bool Holds(const std::vector<T>& list, const T& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

} // namespace

bool MatchKeywords(std::string_view text, std::string_view userId, const TStringList& keywords) {
    if (keywords.empty()) {
        return true;
    }
    return std::any_of(keywords.begin(), keywords.end(), [&](const std::string& k) {
        return k == MeKeyword ? text == userId : text.find(k) != std::string_view::npos;
    });
}

void TSearchOption::Reset() {
    Enabled = false;
    Keywords.clear();
    People.clear();
    ChangedKind = ckAnytime;
    ChangedFrom = 0;
    ChangedTo = 0;
}

void TSearchOption::SetChangedRange(TDateTime now) {
    const auto daysBack = [&](int days) { return std::floor(now) - days; };
    switch (ChangedKind) {
    case ckLastHour:
        ChangedFrom = now - Hour;
        break;
    case ckLast12Hours:
        ChangedFrom = now - 12 * Hour;
        break;
    case ckLastDay:
        ChangedFrom = daysBack(1);
        break;
    case ckPast2Days:
        ChangedFrom = daysBack(2);
        break;
    case ckPast3Days:
        ChangedFrom = daysBack(3);
        break;
    case ckPast7Days:
        ChangedFrom = daysBack(7);
        break;
    case ckPast30Days:
        ChangedFrom = daysBack(30);
        break;
    default:
        return; // anytime has no range; "between" keeps the picked one
    }
    ChangedTo = now;
}

TSearchLogOption::TSearchLogOption(std::string userId)
    : userId_(std::move(userId)) {
    Reset();
}

void TSearchLogOption::Reset() {
    TSearchOption::Reset();
    KeyScope = lksTitleBody;
    LogNo = 0;
    PriorityIcons.clear();
}

bool TSearchLogOption::HasCriteria() const {
    return HasLogNo() || !PriorityIcons.empty() || !Keywords.empty() || !People.empty()
        || ChangedKind != ckAnytime;
}

void TSearchLogOption::Assign(const TSearchLogOption& other) {
    Enabled = other.Enabled;
    Keywords = other.Keywords;
    People = other.People;
    ChangedKind = other.ChangedKind;
    ChangedFrom = other.ChangedFrom;
    ChangedTo = other.ChangedTo;
    KeyScope = other.KeyScope;
    LogNo = other.LogNo;
    PriorityIcons = other.PriorityIcons;
}

void TSearchLogOption::SaveToStream(TStreamData& record) const {
    record.WriteBool(Enabled);
    record.WriteStrings(Keywords);
    record.WriteStrings(People);
    record.WriteByte(ChangedKind);
    record.WriteDateTime(ChangedFrom);
    record.WriteDateTime(ChangedTo);
    record.WriteInteger(LogNo);
    record.WriteByte(KeyScope);
    record.WriteInteger(static_cast<int32_t>(PriorityIcons.size()));
    for (int32_t icon : PriorityIcons) {
        record.WriteInteger(icon);
    }
}

TSearchTaskOption::TSearchTaskOption(std::string_view userId) {
    UserID = plat::AnsiLowerCase(userId);
    Reset();
}

void TSearchTaskOption::Reset() {
    TSearchOption::Reset();
    PlaceKeywords.clear();
    CoordinatorKeywords.clear();
    UnreadOnly = false;
    IncludeDescendants = true;
    VirtualCriterion = vcAny;
    Permissions.Clear();
    AnyPermission = false;
    GanttDatesOn = false;
    GanttFrom = 0;
    GanttTo = 0;
    StatusIcons = true;
    IconNumbers.clear();
    ClassNames.clear();
}

bool TSearchTaskOption::HasCriteria() const {
    return !Keywords.empty() || !People.empty() || !PlaceKeywords.empty()
        || !CoordinatorKeywords.empty() || AnyPermission || Permissions.Count() > 0 || GanttDatesOn
        || !IconNumbers.empty() || !ClassNames.empty() || ChangedKind != ckAnytime || UnreadOnly
        || VirtualCriterion != vcAny;
}

bool TSearchTaskOption::matchCommon(const TTaskBase& task, int icon, bool kindsAgree) const {
    if (!ContainsAny(plat::AnsiLowerCase(task.Name), Keywords)
        || !MatchKeywords(plat::AnsiLowerCase(task.OwnerID), UserID, People)
        || !MatchKeywords(plat::AnsiLowerCase(task.CoordinatorID), UserID, CoordinatorKeywords)) {
        return false;
    }
    if (GanttDatesOn) {
        switch (task.DateKind) {
        case dkPeriod:
        case dkPeriodBlock: // its dates are a period as well
            if (!(GanttFrom <= task.StartDate && task.EndDate <= GanttTo)) {
                return false;
            }
            break;
        case dkPoint:
            if (!(GanttFrom <= task.StartDate && task.StartDate <= GanttTo)) {
                return false;
            }
            break;
        default: // no dates, or a kind whose dates mean nothing known
            return false;
        }
    }
    if (ChangedKind != ckAnytime
        && !(ChangedFrom <= task.LastLogDate && task.LastLogDate <= ChangedTo)) {
        return false;
    }
    if (!IconNumbers.empty() && !(kindsAgree && Holds(IconNumbers, int32_t(icon)))) {
        return false;
    }
    if (!ClassNames.empty() && !(kindsAgree && Holds(ClassNames, task.ClassID))) {
        return false;
    }
    if ((VirtualCriterion == vcOnlyVirtual && !task.Virtual)
        || (VirtualCriterion == vcNoVirtual && task.Virtual)) {
        return false;
    }
    return !UnreadOnly || (!task.Read && task.CanReadLogs());
}

bool TSearchTaskOption::matchPermissions(const TTaskInfo& task) const {
    if (AnyPermission) {
        return task.Permissions.Count() > 0;
    }
    if (Permissions.Count() == 0) {
        return true;
    }
    for (int i = 0; i < Permissions.Count(); ++i) {
        if (task.Permissions.HasUser(*Permissions.GetUser(i))) {
            return true;
        }
    }
    return false;
}

bool TSearchTaskOption::MatchTaskInfo(const TTaskInfo& task) const {
    const int icon = task.StatusIconMode ? task.Status : task.SupportiveIcon;
    if (!matchCommon(task, icon, StatusIcons == task.StatusIconMode) || !matchPermissions(task)) {
        return false;
    }
    if (PlaceKeywords.empty()) {
        return true;
    }
    const TTaskFullNode* node = FullNodeOf(task);
    if (!node) {
        return false;
    }
    std::vector<std::string> ancestors;
    for (const TTaskFullNode* p = node->Parent(); p; p = p->Parent()) {
        if (const TTaskInfo* record = p->Record()) {
            ancestors.push_back(plat::AnsiLowerCase(record->Name));
        }
    }
    return ContainsAnyIn(ancestors, PlaceKeywords);
}

bool TSearchTaskOption::MatchTeamTask(const TTeamTask& task) const {
    if (!matchCommon(task, task.Status, true)) {
        return false;
    }
    if (PlaceKeywords.empty()) {
        return true;
    }
    return task.PermitTree
        && ContainsAny(plat::AnsiLowerCase(task.PermitTree->PrjName), PlaceKeywords);
}
