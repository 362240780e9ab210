#include "client/favourites/srcFavouriteData.h"

#include "foundation/AppAddress.h"
#include "foundation/Unit_EncDec.h"

void ReadFavouriteGroup(TFavouriteGroup& group, TStreamData& data) {
    group.GroupNo = data.ReadInteger();
    group.GroupName = data.ReadString();
}

void TFavouriteLink::ReadFromStream(TStreamData& data) {
    LinkNo = data.ReadInteger();
    GroupNo = data.ReadInteger();
    MainPrjNo = data.ReadInteger();
    PrjNo = data.ReadInteger();
    TaskNo = data.ReadInteger();
    Kind = data.ReadByte();
    Name = data.ReadLongString();
    Hierarchy = data.ReadLongString();
    NoPath = data.ReadLongString();
    NoticeChanges = data.ReadBool();
    NoticeSubChanges = data.ReadBool();
    Filters.clear();
    ReadCountedEntries(
        data, data.ReadInteger(), [&data] { return data.ReadLongString(); },
        [this](std::string filter) { Filters.push_back(std::move(filter)); });
}

void TFavouriteLink::WriteToStream(TStreamData& data) const {
    data.WriteInteger(LinkNo);
    data.WriteInteger(GroupNo);
    data.WriteInteger(MainPrjNo);
    data.WriteInteger(PrjNo);
    data.WriteInteger(TaskNo);
    data.WriteByte(Kind);
    data.WriteLongString(Name);
    data.WriteLongString(Hierarchy);
    data.WriteLongString(NoPath);
    data.WriteBool(NoticeChanges);
    data.WriteBool(NoticeSubChanges);
    data.WriteInteger(static_cast<int32_t>(Filters.size()));
    for (const std::string& filter : Filters) {
        data.WriteLongString(filter);
    }
}

void TFavouriteLink::Assign(const TFavouriteLink& other) {
    Public = other.Public;
    LinkNo = other.LinkNo;
    GroupNo = other.GroupNo;
    MainPrjNo = other.MainPrjNo;
    PrjNo = other.PrjNo;
    TaskNo = other.TaskNo;
    Kind = other.Kind;
    Name = other.Name;
    Hierarchy = other.Hierarchy;
    NoPath = other.NoPath;
    NoticeChanges = other.NoticeChanges;
    NoticeSubChanges = other.NoticeSubChanges;
    Filters = other.Filters;
}

std::string TFavouriteLink::GetAddress() const {
    switch (Kind) {
    case fkContainer:
        return BuildTaskAddress(MainPrjNo, PrjNo, TaskNo);
    case fkRepository:
        return BuildRepoAddress(MainPrjNo, PrjNo, PercentEncode(Hierarchy));
    default:
        return {};
    }
}

void ReadChangeEntry(TTaskChangeLogData& change, TStreamData& data) {
    change.PrjNo = data.ReadInteger();
    change.TaskNo = data.ReadInteger();
    change.TaskName = data.ReadString();
    change.Hierarchy = data.ReadLongString();
    change.NoPath = data.ReadLongString();
    change.ChangeTime = data.ReadDateTime();
    change.OwnerNo = data.ReadInteger();
    change.OwnerIsGroup = data.ReadBool();
}
