#include "client/favourites/srcFavouriteData.h"
#include "client/tasks/srcTaskDragProc.h"
#include "tests/client/ConfigRecordBytes.h"
#include "tests/foundation/HandRecord.h"

#include <gtest/gtest.h>

#include <string>

using namespace handrecord;
using recbytes::BytesOf;

namespace {

TStreamData& Over(TStreamData& data, const std::string& bytes) {
    data.Stream().SetBytes(bytes);
    return data;
}

// Link 31 of group 4, container 340 of project 15 under main project 12, watched with its
// sub-containers.
std::string LinkBytes(const std::string& filterPart) {
    return I32(31) + I32(4) + I32(12) + I32(15) + I32(340) + U8(1) + LStr("Sketch")
        + LStr("Apollo\\Sketch\\") + LStr("300|340|") + Bool(true) + Bool(true) + filterPart;
}

TFavouriteLink SampleLink() {
    TFavouriteLink link;
    link.LinkNo = 31;
    link.GroupNo = 4;
    link.MainPrjNo = 12;
    link.PrjNo = 15;
    link.TaskNo = 340;
    link.Kind = fkContainer;
    link.Name = "Sketch";
    link.Hierarchy = "Apollo\\Sketch\\";
    link.NoPath = "300|340|";
    link.NoticeChanges = true;
    link.NoticeSubChanges = true;
    return link;
}

} // namespace

TEST(FavouriteLinkRecord, WritesTheThirteenFieldsInOrder) {
    struct Case {
        TStringList filters;
        std::string tail;
    };
    const Case cases[] = {
        { {}, I32(0) },
        { { "+${me}", "-draft" }, I32(2) + LStr("+${me}") + LStr("-draft") },
    };
    for (const Case& c : cases) {
        TFavouriteLink link = SampleLink();
        link.Filters = c.filters;
        TStreamData data;
        link.WriteToStream(data);
        EXPECT_EQ(BytesOf(data), LinkBytes(c.tail)) << c.filters.size() << " filters";

        TFavouriteLink back;
        back.ReadFromStream(Over(data, LinkBytes(c.tail)));
        EXPECT_EQ(back.Filters, c.filters);
        EXPECT_EQ(back.NoPath, "300|340|");
        EXPECT_TRUE(back.NoticeSubChanges);
        EXPECT_TRUE(data.AtEnd());
    }
}

TEST(FavouriteLinkRecord, ReadingReplacesTheFilters) {
    TFavouriteLink link;
    link.Filters = { "old one", "old two", "old three" };
    TStreamData data;
    link.ReadFromStream(Over(data, LinkBytes(I32(1) + LStr("+urgent"))));
    EXPECT_EQ(link.Filters, TStringList { "+urgent" });
}

TEST(FavouriteLinkRecord, AForgedFilterCountStopsAtTheRecordEnd) {
    TFavouriteLink link;
    TStreamData data;
    link.ReadFromStream(Over(data, LinkBytes(I32(0x7fffffff) + LStr("+a"))));
    EXPECT_EQ(link.Filters, TStringList { "+a" });
}

TEST(FavouriteLinkRecord, AssignCopiesEveryFieldAndThePublicFlag) {
    TFavouriteLink source = SampleLink();
    source.Public = true;
    source.Filters = { "+x" };
    TFavouriteLink copy;
    copy.Filters = { "stale" };
    copy.Assign(source);
    TStreamData a;
    TStreamData b;
    source.WriteToStream(a);
    copy.WriteToStream(b);
    EXPECT_EQ(BytesOf(a), BytesOf(b));
    EXPECT_TRUE(copy.Public);
}

TEST(FavouriteLinkRecord, AddressFollowsTheKind) {
    struct Case {
        uint8_t kind;
        int32_t taskNo;
        std::string hierarchy;
        std::string address;
    };
    const Case cases[] = {
        { fkNone, 340, "Apollo\\", "" },
        { fkContainer, 340, "Apollo\\Sketch\\", "wqn:\\12.340" },
        { fkRepository, 0, "Scans\\Old 1%\\", "wqr:\\12.P15\\Scans\\Old%201%25\\" },
    };
    for (const Case& c : cases) {
        TFavouriteLink link = SampleLink();
        link.Kind = c.kind;
        link.TaskNo = c.taskNo;
        link.Hierarchy = c.hierarchy;
        EXPECT_EQ(link.GetAddress(), c.address) << int(c.kind);
    }
}

TEST(FavouriteRecords, GroupAndChangeReadTheirFieldsInOrder) {
    TStreamData data;
    Over(data,
        I32(4) + Str("Team links") + I32(15) + I32(340) + Str("Sketch") + LStr("Apollo\\Sketch\\")
            + LStr("300|340") + DateTime("20261214093000") + I32(7) + Bool(true) + I32(99));
    TFavouriteGroup group;
    ReadFavouriteGroup(group, data);
    EXPECT_EQ(group.GroupNo, 4);
    EXPECT_EQ(group.GroupName, "Team links");
    EXPECT_FALSE(group.Public);

    TTaskChangeLogData change;
    ReadChangeEntry(change, data);
    EXPECT_EQ(change.PrjNo, 15);
    EXPECT_EQ(change.TaskNo, 340);
    EXPECT_EQ(change.TaskName, "Sketch");
    EXPECT_EQ(change.Hierarchy, "Apollo\\Sketch\\");
    EXPECT_EQ(change.NoPath, "300|340");
    EXPECT_EQ(change.ChangeTime, *plat::ParseDateText("20261214093000"));
    EXPECT_EQ(change.OwnerNo, 7);
    EXPECT_TRUE(change.OwnerIsGroup);
    EXPECT_EQ(data.ReadInteger(), 99);
}

TEST(TaskAddrInfoRecord, WritesAndReadsItsFourFields) {
    const std::string bytes = I32(340) + Str("Sketch") + LStr("Apollo\\Sketch\\") + LStr("300|340|");
    TTaskAddrInfo info;
    info.TaskNo = 340;
    info.TaskName = "Sketch";
    info.NamePath = "Apollo\\Sketch\\";
    info.NoPath = "300|340|";
    TStreamData data;
    info.WriteToStream(data);
    EXPECT_EQ(BytesOf(data), bytes);

    TTaskAddrInfo back;
    back.ReadFromStream(Over(data, bytes));
    EXPECT_EQ(back.TaskNo, 340);
    EXPECT_EQ(back.TaskName, "Sketch");
    EXPECT_EQ(back.NamePath, "Apollo\\Sketch\\");
    EXPECT_EQ(back.NoPath, "300|340|");
}
