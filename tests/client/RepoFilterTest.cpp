#include "client/repository/srcRepoFilter.h"
#include "client/repository/srcRepoTree.h"
#include "platform/core/FileTime.h"
#include "tests/client/RepoFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace repobytes;
using testsupport::Hex;

namespace {

void AddEntry(TPrjUsersList& list, int32_t member, uint8_t type = 1) {
    auto e = std::make_unique<TPrjUser>();
    e->MemberNo = member;
    e->EntryType = type;
    list.Add(std::move(e));
}

std::string DirPart() {
    return Strings({ "play" }) + Strings({ "master" }) + Strings({ "${me}" }) + Strings({}) + Int(1)
        + Entry(0, 8, 1, "0000000111000000") + Bool(true) + Byte(1) + Bool(false) + Bool(true);
}
std::string FilePart() {
    return Strings({}) + Strings({ ".tmp" }) + Strings({}) + Strings({ "bob" }) + Byte(2)
        + Date("20240102") + Byte(3) + Int(10) + Byte(1);
}
std::string Preset(const char* name) {
    return Str(name) + DirPart() + FilePart();
}

TEST(RepoFilters, PresetListReadsHandWrittenBytesSortedAndWritesThemBack) {
    testsupport::TempDir dir;
    const std::string in = dir.file("in.dat");
    ASSERT_TRUE(
        testsupport::WriteFileBytes(in, Int(3) + Preset("a10") + Preset("a9") + Preset("B1")));

    TRepoFilters presets;
    presets.LoadFromFile(in);
    ASSERT_EQ(presets.GetCount(), 3);
    EXPECT_EQ(presets.GetItem(0)->Name, "a9");
    EXPECT_EQ(presets.GetItem(1)->Name, "a10");
    EXPECT_EQ(presets.GetItem(2)->Name, "B1");

    const TRepoFilterData& p = *presets.GetItem(0);
    EXPECT_EQ(p.DirFilter.IncludeNames, TStringList { "play" });
    EXPECT_EQ(p.DirFilter.ExcludeNames, TStringList { "master" });
    EXPECT_EQ(p.DirFilter.IncludeOwners, TStringList { "${me}" });
    ASSERT_EQ(p.DirFilter.Users.Count(), 1);
    EXPECT_EQ(p.DirFilter.Users.GetUser(0)->MemberNo, 8);
    EXPECT_TRUE(p.DirFilter.AnyUser);
    EXPECT_EQ(p.DirFilter.PairState, 1);
    EXPECT_TRUE(p.DirFilter.HideExcludedChildren);
    EXPECT_EQ(p.FileFilter.ExcludeOwners, TStringList { "bob" });
    EXPECT_EQ(p.FileFilter.DateOp, 2);
    // The stored day, not the day it is read on.
    EXPECT_EQ(plat::FormatDateText(p.FileFilter.Date), "20240102");
    EXPECT_EQ(p.FileFilter.SizeOp, 3);
    EXPECT_EQ(p.FileFilter.Size, 10);
    EXPECT_EQ(p.FileFilter.SyncState, 1);

    const std::string out = dir.file("out.dat");
    ASSERT_TRUE(presets.SaveToFile(out));
    EXPECT_EQ(Hex(testsupport::ReadFileBytes(out)),
        Hex(Int(3) + Preset("a9") + Preset("a10") + Preset("B1")));
}

TEST(RepoFilters, MissingEmptyAndOvercountedListsStayBounded) {
    testsupport::TempDir dir;
    TRepoFilters presets;
    presets.Add(std::make_unique<TRepoFilterData>());
    presets.LoadFromFile(dir.file("missing.dat"));
    EXPECT_EQ(presets.GetCount(), 0);

    ASSERT_TRUE(presets.SaveToFile(dir.file("empty.dat")));
    EXPECT_EQ(Hex(testsupport::ReadFileBytes(dir.file("empty.dat"))), Hex(Int(0)));

    // A count far beyond what follows reads what is there and stops.
    TStreamData record;
    record.Stream().SetBytes(Int(1000000) + Preset("only"));
    presets.LoadFromStream(record);
    ASSERT_EQ(presets.GetCount(), 1);
    EXPECT_EQ(presets.GetItem(0)->Name, "only");
}

TEST(RepoFilters, ClearRestoresTheDefaults) {
    TDirFilterData dir;
    dir.HideExcludedChildren = false;
    dir.IncludeNames = { "x" };
    dir.Clear();
    EXPECT_TRUE(dir.HideExcludedChildren);
    EXPECT_TRUE(dir.IncludeNames.empty());
    TFileFilterData file;
    file.Date = 1;
    file.Clear();
    EXPECT_EQ(file.Date, std::floor(plat::Now()));
}

TEST(RepoFilterPresets, OneIndexPublicFirst) {
    TRepoFilterPresets presets;
    for (const char* name : { "p1", "p2" }) {
        auto preset = std::make_unique<TRepoFilterData>();
        preset->Name = name;
        presets.Public.Add(std::move(preset));
    }
    auto own = std::make_unique<TRepoFilterData>();
    own->Name = "mine";
    presets.Private.Add(std::move(own));

    EXPECT_EQ(presets.GetCaption(0), "[Public] p1");
    EXPECT_EQ(presets.GetCaption(2), "[Private] mine");
    EXPECT_TRUE(presets.IsPublic(1));
    EXPECT_FALSE(presets.IsPublic(2));
    EXPECT_EQ(presets.GetPreset(3), nullptr);
    EXPECT_EQ(presets.GetPreset(-1), nullptr);
    EXPECT_EQ(presets.GetBoxIndex(0, false), 2);
    EXPECT_EQ(presets.GetBoxIndex(1, true), 1);
}

TEST(RepoFilterRules, Directories) {
    struct Case {
        const char* name;
        std::function<void(TDirFilterData&)> set;
        const char* dirName;
        const char* owner;
        bool twin;
        int ownEntryMember; // 0: none
        int twinEntryMember;
        bool match;
        bool hides;
        uint8_t ownEntryType = 1;
    };
    const Case cases[] = {
        { "keyword in another case", [](auto& f) { f.IncludeNames = { "master" }; },
            "TheMasterPlan", "bob", false, 0, 0, true, false },
        { "no include keyword", [](auto& f) { f.IncludeNames = { "play" }; }, "Docs", "bob", false,
            0, 0, false, false },
        { "exclude hides the subtree", [](auto& f) { f.ExcludeNames = { "master" }; },
            "TheMasterPlan", "bob", false, 0, 0, false, true },
        { "exclude without hiding children",
            [](auto& f) {
                f.ExcludeNames = { "master" };
                f.HideExcludedChildren = false;
            },
            "TheMasterPlan", "bob", false, 0, 0, false, false },
        { "owner is me", [](auto& f) { f.IncludeOwners = { "${me}" }; }, "Docs", "Alice", false, 0,
            0, true, false },
        { "owner is not me", [](auto& f) { f.IncludeOwners = { "${me}" }; }, "Docs", "bob", false,
            0, 0, false, false },
        { "exclude me", [](auto& f) { f.ExcludeOwners = { "${me}" }; }, "Docs", "alice", false, 0,
            0, false, false },
        { "owner keyword is contained", [](auto& f) { f.IncludeOwners = { "bo" }; }, "Docs", "bob",
            false, 0, 0, true, false },
        { "same: paired", [](auto& f) { f.PairState = 1; }, "Docs", "bob", true, 0, 0, true,
            false },
        { "same: unpaired", [](auto& f) { f.PairState = 1; }, "Docs", "bob", false, 0, 0, false,
            false },
        { "new: unpaired", [](auto& f) { f.PairState = 2; }, "Docs", "bob", false, 0, 0, true,
            false },
        { "any entry on the twin", [](auto& f) { f.AnyUser = true; }, "Docs", "bob", true, 0, 8,
            true, false },
        { "no entry anywhere", [](auto& f) { f.AnyUser = true; }, "Docs", "bob", true, 0, 0, false,
            false },
        { "the filter's member has an entry", [](auto& f) { AddEntry(f.Users, 8); }, "Docs", "bob",
            false, 8, 0, true, false },
        { "the filter's member has none", [](auto& f) { AddEntry(f.Users, 9); }, "Docs", "bob",
            false, 8, 0, false, false },
        { "a group matches in either group kind", [](auto& f) { AddEntry(f.Users, 10, 3); }, "Docs",
            "bob", false, 10, 0, true, false, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRepoFilterProc filter("alice");
        c.set(filter.DirFilter);
        TRepoDirNode node(std::make_unique<TRepoDirInfo>());
        TRepoDirNode twin(std::make_unique<TRepoDirInfo>());
        TRepoDirInfo& dir = *node.Record();
        dir.Name = c.dirName;
        dir.OwnerID = c.owner;
        if (c.ownEntryMember) {
            AddEntry(dir.GetUsers(), c.ownEntryMember, c.ownEntryType);
        }
        if (c.twinEntryMember) {
            AddEntry(twin.Record()->GetUsers(), c.twinEntryMember);
        }
        if (c.twin) {
            dir.SetTwin(&twin);
        }
        EXPECT_EQ(filter.MatchDirectory(dir), c.match);
        EXPECT_EQ(filter.HidesChildren(), c.hides);
    }
}

TEST(RepoFilterRules, FilesAndPrefixes) {
    testsupport::ScopedEnv tz("TZ", "UTC");
    const TDateTime day = *plat::TryEncodeDate(2024, 3, 15);
    struct Case {
        const char* name;
        std::function<void(TRepoFilterProc&)> set;
        const char* fileName;
        int64_t size;
        double hour; // on the day
        uint8_t sync;
        bool file;
        bool prefix;
    };
    const auto applied = [](std::function<void(TFileFilterData&)> f) {
        return [f](TRepoFilterProc& p) {
            p.Applied = true;
            f(p.FileFilter);
        };
    };
    const Case cases[] = {
        { "not applied, no link", [](auto&) {}, "x.txt", 5, 10, 0, true, true },
        { "link without containers", [](auto& p) { p.LinkMode = 1; }, "x.txt", 5, 10, 0, false,
            false },
        { "inverse link without containers", [](auto& p) { p.LinkMode = 2; }, "x.txt", 5, 10, 0,
            true, true },
        { "linked container in the name",
            [](auto& p) {
                p.LinkMode = 1;
                p.LinkedNames = { "design" };
            },
            "Design-01.dwg", 5, 10, 0, true, true },
        { "name include", applied([](auto& f) { f.IncludeNames = { "rep" }; }), "Report.pdf", 5, 10,
            0, true, true },
        { "name exclude", applied([](auto& f) { f.ExcludeNames = { ".tmp" }; }), "a.TMP", 5, 10, 0,
            false, false },
        { "owner exclude", applied([](auto& f) { f.ExcludeOwners = { "bob" }; }), "a", 5, 10, 0,
            false, false },
        { "is: on the day", applied([day](auto& f) {
             f.DateOp = 1;
             f.Date = day;
         }),
            "a", 5, 10, 0, true, true },
        { "is after: on the day", applied([day](auto& f) {
             f.DateOp = 3;
             f.Date = day;
         }),
            "a", 5, 10, 0, true, true },
        { "is before: on the day", applied([day](auto& f) {
             f.DateOp = 2;
             f.Date = day;
         }),
            "a", 5, 10, 0, false, false },
        { "is before: the day before", applied([day](auto& f) {
             f.DateOp = 2;
             f.Date = day;
         }),
            "a", 5, -2, 0, true, true },
        { "less than 1 KB: 1023 bytes", applied([](auto& f) {
             f.SizeOp = 2;
             f.Size = 1;
         }),
            "a", 1023, 10, 0, true, true },
        { "less than 1 KB: 1024 bytes", applied([](auto& f) {
             f.SizeOp = 2;
             f.Size = 1;
         }),
            "a", 1024, 10, 0, false, true },
        { "a limit past 2 GiB does not wrap", applied([](auto& f) {
             f.SizeOp = 2;
             f.Size = 3000000;
         }),
            "a", 2147483647, 10, 0, true, true },
        { "greater than", applied([](auto& f) {
             f.SizeOp = 3;
             f.Size = 1;
         }),
            "a", 1025, 10, 0, true, true },
        { "same: equal", applied([](auto& f) { f.SyncState = 1; }), "a", 5, 10, 2, true, true },
        { "same: newer", applied([](auto& f) { f.SyncState = 1; }), "a", 5, 10, 0, false, true },
        { "new", applied([](auto& f) { f.SyncState = 2; }), "a", 5, 10, 0, true, true },
        { "old", applied([](auto& f) { f.SyncState = 3; }), "a", 5, 10, 1, true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRepoFilterProc filter("alice");
        c.set(filter);
        const auto ft = *plat::LocalToFileTime(day + c.hour / 24);
        TRepoFileInfo file;
        file.Name = c.fileName;
        file.OwnerID = "bob";
        file.Size = static_cast<int32_t>(c.size);
        file.FileTimeLow = ft.low;
        file.FileTimeHigh = ft.high;
        file.SyncStatus = c.sync;
        TRepoFilePrefix prefix;
        prefix.Name = c.fileName;
        prefix.OwnerID = "bob";
        prefix.FileTimeLow = ft.low;
        prefix.FileTimeHigh = ft.high;
        EXPECT_EQ(filter.MatchFile(file), c.file);
        EXPECT_EQ(filter.MatchPrefix(prefix), c.prefix);
    }
}

} // namespace
