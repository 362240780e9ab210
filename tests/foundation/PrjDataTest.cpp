#include "foundation/srcPrjData.h"
#include "foundation/srcPrjDataLog.h"
#include "foundation/srcPrjDataPages.h"
#include "foundation/srcPrjDataTask.h"
#include "foundation/srcPrjDataTeam.h"
#include "foundation/srcPrjDataUser.h"

#include "tests/foundation/HandRecord.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <string>
#include <vector>

using namespace handrecord;
using testsupport::Hex;

namespace {

TDateTime Day(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
    return plat::TryEncodeDateTime({ y, m, d, h, mi, s, 0 }).value();
}

void Load(TStreamData& record, const std::string& bytes) {
    record.Stream().SetBytes(bytes);
}

template <class T> std::string Written(const T& item) {
    TStreamData record;
    item.WriteToStream(record);
    return record.Stream().Bytes();
}

// The 29 fields of a container, in stream order.
const std::string TaskBytes = I32(340) + Str("Design") + I32(7) + Str("jdoe") + Bool(false) + I32(9)
    + Str("boss") + Bool(true) + Date("20070815") + Date("20070920") + Bool(false) + U16(12)
    + Bool(true) + Date("20071001") + U16(3) + I32(0x0000FF) + I32(0x00FF00)
    + DateTime("20070816102030") + I32(4) + Bool(true) + U8(2) + Str("Bug") + LStr("a;b") + U8(13)
    + I32(-2) + Bool(true) + U8(1) + I32(30) + Bool(true);

void ExpectTaskFields(const TTaskBase& t) {
    EXPECT_EQ(t.No, 340);
    EXPECT_EQ(t.Name, "Design");
    EXPECT_EQ(t.OwnerNo, 7);
    EXPECT_EQ(t.OwnerID, "jdoe");
    EXPECT_FALSE(t.OwnerIsGroup);
    EXPECT_EQ(t.CoordinatorNo, 9);
    EXPECT_EQ(t.CoordinatorID, "boss");
    EXPECT_TRUE(t.CopyOwnerToChild);
    EXPECT_EQ(t.StartDate, Day(2007, 8, 15));
    EXPECT_EQ(t.EndDate, Day(2007, 9, 20));
    EXPECT_FALSE(t.UseWorkingDays);
    EXPECT_EQ(t.WorkingDays, 12);
    EXPECT_TRUE(t.UseActual);
    EXPECT_EQ(t.ActualEndDate, Day(2007, 10, 1));
    EXPECT_EQ(t.ActualDays, 3);
    EXPECT_EQ(t.FontColor, 0x0000FF);
    EXPECT_EQ(t.BgColor, 0x00FF00);
    EXPECT_EQ(t.LastLogDate, Day(2007, 8, 16, 10, 20, 30));
    EXPECT_EQ(t.LogCount, 4);
    EXPECT_TRUE(t.Read);
    EXPECT_EQ(t.DateKind, dkPoint);
    EXPECT_EQ(t.ClassID, "Bug");
    EXPECT_EQ(t.ClassData, "a;b");
    EXPECT_EQ(t.Status, 13);
    EXPECT_EQ(t.Order, -2);
    EXPECT_TRUE(t.ShowNumber);
    EXPECT_EQ(t.DateDisplay, ddDayMonthYear);
    EXPECT_EQ(t.LogExpirationDays, 30);
    EXPECT_TRUE(t.Virtual);
}

class VectorSink : public TPageItemSink {
public:
    void Clear() override { items.clear(); }
    void Add(const std::string& text) override { items.push_back(text); }
    void Select(int index) override { selected = index; }
    std::vector<std::string> items { "stale" };
    int selected = -1;
};

} // namespace

TEST(PrjDataTest, ContainerRecordsReadAndWriteTheirFieldsInOrder) {
    TStreamData record;

    Load(record, TaskBytes);
    TTaskBase base;
    base.ReadFromStream(record);
    ExpectTaskFields(base);
    EXPECT_TRUE(record.AtEnd());
    EXPECT_EQ(Hex(Written(base)), Hex(TaskBytes));

    const std::string infoBytes = TaskBytes + I32(12) + Bool(true) + U8(13) + Bool(true);
    Load(record, infoBytes);
    TTaskInfoData info;
    info.ReadFromStream(record);
    ExpectTaskFields(info);
    EXPECT_EQ(info.ParentNo, 12);
    EXPECT_TRUE(info.StatusIconMode);
    EXPECT_EQ(info.SupportiveIcon, 13);
    EXPECT_TRUE(info.MiniTreeRoot);
    EXPECT_EQ(Hex(Written(info)), Hex(infoBytes));

    const std::string teamBytes = TaskBytes + I32(15) + LStr("0|12|");
    Load(record, teamBytes);
    TTeamTaskData team;
    team.ReadFromStream(record);
    ExpectTaskFields(team);
    EXPECT_EQ(team.GetPrjNo(), 15);
    EXPECT_EQ(team.AncestorPath, "0|12|");
    EXPECT_EQ(Hex(Written(team)), Hex(teamBytes));
}

TEST(PrjDataTest, FreshRecordsHaveTheirDefaults) {
    const TTaskInfo task;
    EXPECT_EQ(task.OwnerID, "unassigned");
    EXPECT_EQ(task.CoordinatorID, "unassigned");
    EXPECT_EQ(task.DateKind, dkPeriod);
    EXPECT_TRUE(task.UseWorkingDays);
    EXPECT_EQ(task.WorkingDays, 1);
    EXPECT_EQ(task.BgColor, 0xFFFFFF);
    EXPECT_EQ(task.SelectedLogNo, -1);
    EXPECT_EQ(task.GetRights(), "000000000000000000000000");
    EXPECT_EQ(task.GetPrjSvc(), nullptr);
    EXPECT_EQ(task.GetMainPrjNo(), 0);

    const TTaskLogHead head;
    EXPECT_EQ(head.Priority, 1);
    EXPECT_EQ(head.BgColor, 0xFFFFFF);
    EXPECT_EQ(head.AuthorIndex, -2);
    EXPECT_EQ(head.Files.Count(), 0);

    EXPECT_EQ(TPrjUser().Rights, "000101010000001011101100");
}

TEST(PrjDataTest, AssignCopiesStoredFieldsOnly) {
    TPrjSvc svc;
    svc.MainPrjNo = 12;
    TTaskInfo source(&svc);
    TStreamData record;
    Load(record, TaskBytes + I32(12) + Bool(true) + U8(13) + Bool(true));
    source.ReadFromStream(record);
    source.SelectedLogNo = 77;
    source.EditDateKind = 3;
    auto entry = std::make_unique<TPrjUser>();
    entry->MemberNo = 5;
    source.Permissions.Add(std::move(entry));

    TTaskInfo copy;
    copy.Assign(source);
    ExpectTaskFields(copy);
    EXPECT_EQ(copy.ParentNo, 12);
    EXPECT_FALSE(copy.MiniTreeRoot);
    EXPECT_EQ(copy.SelectedLogNo, -1);
    EXPECT_EQ(copy.EditDateKind, 0);
    ASSERT_EQ(copy.Permissions.Count(), 1);
    EXPECT_NE(copy.Permissions.GetUser(0), source.Permissions.GetUser(0));
    EXPECT_EQ(copy.Permissions.GetUser(0)->MemberNo, 5);
}

TEST(PrjDataTest, LogHeaderCarriesItsAttachmentsAsOneSubRecord) {
    const std::string fields = I32(21) + Str("Report") + U8(6) + Str("jdoe") + I32(7) + I32(4096)
        + DateTime("20070815090000") + DateTime("20070816100000") + I32(3) + I32(20) + I32(2)
        + I32(1) + Bool(true) + Bool(false) + I32(0x112233);
    const std::string files = Sub(NamedI32("CNT", 3) + Str("b10.txt") + I32(10) + I32(111)
        + Str("a.doc") + I32(20) + I32(222) + Str("b9.txt") + I32(30) + I32(333));
    const std::string bytes = fields + I32(0x445566) + files;

    TStreamData record;
    Load(record, bytes);
    TTaskLogHead head;
    head.ReadFromStream(record);
    EXPECT_EQ(head.LogNo, 21);
    EXPECT_EQ(head.Title, "Report");
    EXPECT_EQ(head.LogIcon(), 6);
    EXPECT_EQ(head.AuthorID, "jdoe");
    EXPECT_EQ(head.AuthorNo, 7);
    EXPECT_EQ(head.TotalSize, 4096);
    EXPECT_EQ(head.Created, Day(2007, 8, 15, 9));
    EXPECT_EQ(head.Updated, Day(2007, 8, 16, 10));
    EXPECT_EQ(head.ViewCount, 3);
    EXPECT_EQ(head.RefLogNo, 20);
    EXPECT_EQ(head.ReplySeq, 2);
    EXPECT_EQ(head.ReplyLevel(), 1);
    EXPECT_TRUE(head.Read);
    EXPECT_FALSE(head.Manifest);
    EXPECT_EQ(head.FontColor, 0x112233);
    EXPECT_EQ(head.BgColor, 0x445566);
    ASSERT_EQ(head.Files.Count(), 3);
    TFileInfo file;
    ASSERT_TRUE(head.Files.GetItem(2, file));
    EXPECT_EQ(file.Name, "b9.txt");
    EXPECT_EQ(file.Size, 30);
    EXPECT_EQ(file.Date, 333);
    EXPECT_FALSE(head.Files.GetItem(3, file));
    EXPECT_EQ(Hex(Written(head)), Hex(bytes));

    head.Files.Sort();
    std::vector<std::string> names;
    for (int i = 0; i < head.Files.Count(); ++i) {
        head.Files.GetItem(i, file);
        names.push_back(file.Name);
    }
    EXPECT_EQ(names, (std::vector<std::string> { "a.doc", "b9.txt", "b10.txt" }));

    // Without the background colour the header still reads its attachments.
    Load(record, fields + files);
    TTaskLogHead old;
    old.ReadFromStream(record);
    EXPECT_EQ(old.BgColor, 0xFFFFFF);
    EXPECT_EQ(old.Files.Count(), 3);
}

TEST(PrjDataTest, SmallRecordsReadTheirForms) {
    TStreamData record;
    const std::string project = I32(15) + I32(12) + Str("prj.host") + I32(10102) + I32(3) + I32(4)
        + Str("Alpha") + Bool(true) + U8(8) + U8(2) + Bool(false);
    Load(record, project + Date("20070101") + Date("20071231"));
    TPrjListItem item;
    item.ReadFromStream(record);
    EXPECT_EQ(item.PrjNo, 15);
    EXPECT_EQ(item.MainPrjNo, 12);
    EXPECT_TRUE(item.IsSubProject());
    EXPECT_EQ(item.SvrInfo.Host, "prj.host");
    EXPECT_EQ(item.SvrInfo.Port, 10102);
    EXPECT_EQ(item.PrjOrder, 3);
    EXPECT_EQ(item.SubPrjOrder, 4);
    EXPECT_EQ(item.Name, "Alpha");
    EXPECT_TRUE(item.StatusIconMode);
    EXPECT_EQ(item.Status, 8);
    EXPECT_EQ(item.SupportiveIcon, 2);
    EXPECT_EQ(item.GetStatusText(), "Disabled");
    EXPECT_EQ(item.EndDate, Day(2007, 12, 31));
    EXPECT_EQ(Hex(Written(item)), Hex(project + Date("20070101") + Date("20071231")));
    TPrjData data;
    data.Assign(item);
    EXPECT_EQ(Hex(Written(data)),
        Hex(I32(15) + I32(12) + Str("prj.host") + I32(10102) + I32(0) + I32(0) + Str("")
            + Bool(false) + U8(0) + U8(0) + Bool(false)));

    Load(record, I32(3) + DateTime("20070815120000") + Str("jdoe") + LStr("Renamed"));
    TTaskHistoryLog history;
    history.ReadFromStream(record);
    EXPECT_EQ(history.RowNo, 3);
    EXPECT_EQ(history.DateTime, Day(2007, 8, 15, 12));
    EXPECT_EQ(history.UserID, "jdoe");
    EXPECT_EQ(history.Description, "Renamed");

    // A category rewinds first.
    Load(record, I32(9) + U16(1) + Str("Urgent"));
    record.SeekEnd();
    TCategory category;
    category.ReadFromStream(record);
    EXPECT_EQ(category.Number, 9);
    EXPECT_EQ(category.Kind, 1);
    EXPECT_EQ(category.Name, "Urgent");

    Load(record, I32(4) + I32(101) + I32(5) + Str("Team A"));
    TTeamMemberData member;
    member.ReadFromStream(record);
    TTeamData teamData;
    teamData.ReadFromStream(record);
    EXPECT_EQ(member.TeamNo, 4);
    EXPECT_EQ(member.UserNo, 101);
    EXPECT_EQ(member.GetUserId(), "");
    EXPECT_EQ(teamData.TeamNo, 5);
    EXPECT_EQ(teamData.TeamName, "Team A");
}

TEST(PrjDataTest, CaptionsAndDateTexts) {
    TPrjSvc svc;
    svc.MainPrjNo = 12;
    const struct {
        uint8_t kind;
        uint8_t display;
        bool number;
        TDateTime start;
        TDateTime end;
        const char* caption;
    } cases[] = {
        { dkPeriod, ddDayMonthYear, false, Day(2007, 8, 15), Day(2007, 9, 20),
            "[15/Aug/07 > 20/Sep/07] Design" },
        { dkPeriod, ddDayMonthYear, false, Day(2007, 8, 15), Day(2007, 8, 15),
            "[15/Aug/07] Design" },
        { dkPoint, ddMonthYear, false, Day(2007, 12, 1), Day(2008, 1, 1), "[Dec/07] Design" },
        { dkPeriodBlock, ddQuarter, false, Day(2007, 7, 1), Day(2007, 9, 30), "[Q3/07] Design" },
        { dkPeriod, ddQuarter, false, Day(2007, 3, 31), Day(2008, 4, 1), "[Q1/07 > Q2/08] Design" },
        { dkNone, ddDayMonthYear, false, Day(2007, 8, 15), Day(2007, 9, 20), " Design" },
        { 7, ddMonthYear, false, Day(2007, 8, 15), Day(2007, 9, 20), " Design" },
        { dkPeriod, ddNone, true, Day(2007, 8, 15), Day(2007, 9, 20), "12.340. Design" },
        { dkPoint, ddMonthYear, true, Day(2007, 5, 2), 0, "12.340. [May/07] Design" },
    };
    for (const auto& c : cases) {
        TTaskInfo task(&svc);
        task.No = 340;
        task.Name = "Design";
        task.DateKind = c.kind;
        task.DateDisplay = c.display;
        task.ShowNumber = c.number;
        task.StartDate = c.start;
        task.EndDate = c.end;
        EXPECT_EQ(task.GetCaption(), c.caption) << c.caption;
    }

    TTaskInfo task(&svc);
    task.Name = "Design";
    task.DateKind = dkNone;
    task.ClassID = "Bug";
    task.LogCount = 4;
    EXPECT_EQ(task.GetDisplayText(), "Design");
    task.StatusIconMode = true;
    EXPECT_EQ(task.GetDisplayText(), "Bug Design");
    EXPECT_EQ(task.TTaskBase::GetDisplayText(), "Bug Design");
    EXPECT_EQ(task.GetCaptionWithVersion(), "Design (4)");
    EXPECT_EQ(FormatQuarter(Day(2007, 8, 1)), "Q3/07");

    const QLocale old;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FormatTaskDate(Day(2007, 3, 5), "dd/MMM/yyyy"), "05/Mar/2007");
    QLocale::setDefault(old);
}

TEST(PrjDataTest, PageComboListsTheGroupAroundThePage) {
    TPages pages(10, 5);
    VectorSink combo;
    pages.FillPageCombo(95, 0, combo, 7);
    EXPECT_EQ(pages.PageCount, 10);
    EXPECT_EQ(combo.items,
        (std::vector<std::string> { "Prev", "6/10", "7/10", "8/10", "9/10", "10/10" }));
    EXPECT_EQ(combo.selected, 2);
    EXPECT_TRUE(pages.CanGoBack);
    EXPECT_TRUE(pages.CanGoForward);
    pages.CurrentPage = 7;
    EXPECT_EQ(pages.PageOfComboIndex(0), 5);
    EXPECT_EQ(pages.PageOfComboIndex(2), 7);

    pages.FillPageCombo(95, 0, combo, 2);
    EXPECT_EQ(
        combo.items, (std::vector<std::string> { "1/10", "2/10", "3/10", "4/10", "5/10", "Next" }));
    EXPECT_EQ(combo.selected, 1);
    pages.CurrentPage = 2;
    EXPECT_EQ(pages.PageOfComboIndex(5), 6);

    // The server's total can make the last page the largest number there is.
    TPages single(1, 1);
    single.FillPageCombo(INT32_MAX, 0, combo, INT32_MAX);
    EXPECT_EQ(combo.items, (std::vector<std::string> { "Prev", "2147483647/2147483647" }));

    pages.FillPageCombo(40, 40, combo, 3);
    EXPECT_TRUE(combo.items.empty());
    EXPECT_EQ(pages.CurrentPage, 1);
    EXPECT_EQ(pages.RequestedPage, 1);
    EXPECT_EQ(pages.PageCount, 1);
    EXPECT_FALSE(pages.CanGoBack);
    EXPECT_FALSE(pages.CanGoForward);
}

TEST(PrjDataTest, PageSteps) {
    const struct {
        int32_t current;
        int32_t count;
        int32_t back;
        int32_t forward;
    } cases[] = {
        { 3, 10, 1, 8 },
        { 8, 10, 3, 10 },
        { 1, 1, 1, 1 },
    };
    TPages pages(10, 5);
    for (const auto& c : cases) {
        pages.CurrentPage = c.current;
        pages.PageCount = c.count;
        EXPECT_EQ(pages.JumpBackPage(), c.back) << c.current;
        EXPECT_EQ(pages.JumpForwardPage(), c.forward) << c.current;
        EXPECT_EQ(pages.PrevPage(), c.current - 1);
        EXPECT_EQ(pages.NextPage(), c.current + 1);
    }
    pages.CurrentPage = 4;
    EXPECT_EQ(pages.SetRowsPerPage(10), 4);
    EXPECT_EQ(pages.SetRowsPerPage(20), 1);
    EXPECT_EQ(pages.RowsPerPage, 20);
}

TEST(PrjDataTest, PagesWithoutSizesCountOneRowAndOnePage) {
    TStreamData record;
    Load(record, NamedI32("TotalCnt", 3) + NamedI32("NowPageNo", 2));
    TPages pages(0, 0);
    pages.ReadFromStream(record);
    EXPECT_EQ(pages.RequestedPage, 1);
    EXPECT_EQ(pages.RowsPerPage, 0);
    VectorSink combo;
    pages.FillPageCombo(pages.Total, 0, combo, pages.CurrentPage);
    EXPECT_EQ(pages.PageCount, 3);
    EXPECT_EQ(combo.items, (std::vector<std::string> { "Prev", "2/3", "Next" }));
    EXPECT_EQ(pages.PageOfComboIndex(0), 1);

    pages.RequestedPage = 4;
    EXPECT_EQ(Hex(Written(pages)),
        Hex(NamedI32("FNewPageNo", 4) + NamedI32("TotalCnt", 3) + NamedU16("ListNum", 0)
            + NamedI32("NowPageNo", 2)));
}

TEST(PrjDataTest, PermissionEntriesGroupedByContainer) {
    const std::string entries = I32(3) + I32(340) + I32(101) + U8(etUser) + Str(NoRights) + I32(340)
        + I32(101) + U8(etGroup) + Str(AllRights) + I32(341) + I32(7) + U8(etOwnerModifier)
        + Str(NewEntryRights);
    TStreamData record;
    Load(record, entries);
    TPrjUserAdvList list;
    list.ReadFromStream(record);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.GetUser(1)->Rights, AllRights);
    EXPECT_EQ(list.GetUser(3), nullptr);
    EXPECT_EQ(list.FindContainer(340), 0);
    EXPECT_EQ(list.FindContainer(341), 2);
    EXPECT_EQ(list.FindContainer(999), -1);
    EXPECT_EQ(Hex(Written(list)), Hex(entries));

    TPrjUser probe;
    probe.MemberNo = 7;
    probe.EntryType = etGroupModifier;
    EXPECT_TRUE(list.HasUser(probe));
    probe.EntryType = etUser;
    EXPECT_FALSE(list.HasUser(probe));
    probe.MemberNo = 101;
    EXPECT_TRUE(list.HasUser(probe));
}

TEST(PrjDataTest, ForgedCountsStopAtTheEndOfTheRecord) {
    const std::string entry = I32(340) + I32(101) + U8(etUser) + Str(NoRights);
    const struct {
        const char* what;
        std::string bytes;
        int count;
    } cases[] = {
        { "entries then the end", I32(0x7fffffff) + entry, 1 },
        { "a field no entry reads", I32(0x7fffffff) + entry + U16(5) + entry, 1 },
        { "negative count", I32(-1) + entry, 0 },
    };
    for (const auto& c : cases) {
        TStreamData record;
        Load(record, c.bytes);
        TPrjUsersList list;
        list.ReadFromStream(record);
        EXPECT_EQ(list.Count(), c.count) << c.what;
    }

    TStreamData record;
    Load(record, NamedI32("CNT", 0x7fffffff) + Str("a.txt") + I32(1) + I32(2));
    TFiles files;
    files.ReadFromStream(record);
    EXPECT_EQ(files.Count(), 1);
}
