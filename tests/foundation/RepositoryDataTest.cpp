#include "foundation/srcRepositoryData.h"

#include "foundation/Unit_Strm.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using testsupport::Bytes;
using testsupport::Hex;
using testsupport::ScopedEnv;

namespace {

void Load(TStreamData& record, const std::string& bytes) {
    record.Stream().SetBytes(bytes);
    record.Rewind();
}

} // namespace

TEST(RepositoryDataTest, RootRoundTripInWrittenOrder) {
    TRepoRootData root;
    root.No = 7;
    root.Name = "R";
    root.Root = "/h";
    root.Fixed = false;
    root.Locked = true;
    root.OwnerNo = -1;
    root.OwnerID = "ann";
    TStreamData record;
    record.WriteIntegerByName(1, "LEFT_OVER");
    root.WriteToStream(record);
    EXPECT_EQ(Hex(record.Stream().Bytes()),
        Hex(Bytes("24 02 4E 4F 07 00 00 00"
                  "26 04 4E 41 4D 45 01 52"
                  "26 04 52 4F 4F 54 02 2F 68"
                  "25 05 46 49 58 45 44 00"
                  "25 06 4C 4F 43 4B 45 44 01"
                  "24 03 55 4E 4F FF FF FF FF"
                  "26 03 55 49 44 03 61 6E 6E")));
    record.SeekEnd(); // reading rewinds first
    TRepoRootData back;
    back.ReadFromStream(record);
    EXPECT_EQ(back.No, 7);
    EXPECT_EQ(back.Name, "R");
    EXPECT_EQ(back.Root, "/h");
    EXPECT_FALSE(back.Fixed);
    EXPECT_TRUE(back.Locked);
    EXPECT_EQ(back.OwnerNo, -1);
    EXPECT_EQ(back.OwnerID, "ann");
}

TEST(RepositoryDataTest, MissingRootFieldsReadAsZeroNotAsNewRootDefaults) {
    const TRepoRootData fresh;
    EXPECT_TRUE(fresh.Fixed);
    EXPECT_EQ(fresh.OwnerNo, -1);
    EXPECT_EQ(fresh.OwnerID, "Unknown");

    TStreamData record;
    Load(record, Bytes("24 02 4E 4F 01 00 00 00")); // "NO" only
    TRepoRootData root;
    root.ReadFromStream(record);
    EXPECT_EQ(root.No, 1);
    EXPECT_FALSE(root.Fixed);
    EXPECT_FALSE(root.Locked);
    EXPECT_EQ(root.OwnerNo, 0);
    EXPECT_EQ(root.OwnerID, "");
}

TEST(RepositoryDataTest, FolderExpiration) {
    TRepoDirData dir;
    EXPECT_EQ(dir.No, -1);
    EXPECT_EQ(dir.OwnerID, "Unknown");
    const struct {
        std::string bytes;
        bool expires;
    } cases[] = {
        { Bytes("24 02 4E 6F 05 00 00 00  26 04 4E 41 4D 45 01 64"), false }, // no "EXP"
        { Bytes("24 03 45 58 50 1E 00 00 00  24 02 4E 6F 05 00 00 00"), true },
        { Bytes("24 03 45 58 50 00 00 00 00"), false },
        { Bytes("24 03 45 58 50 FF FF FF FF"), false },
    };
    for (const auto& c : cases) {
        TStreamData record;
        Load(record, c.bytes);
        dir.ReadFromStream(record);
        EXPECT_EQ(dir.HasExpiration(), c.expires) << Hex(c.bytes);
    }
    TStreamData record;
    Load(record, cases[1].bytes);
    dir.ReadFromStream(record);
    EXPECT_EQ(dir.No, 5);
    EXPECT_EQ(dir.ExpDays, 30);
    EXPECT_EQ(dir.OwnerID, "");
    dir.Clear();
    EXPECT_EQ(dir.No, -1);
    EXPECT_EQ(dir.OwnerID, "Unknown");
    EXPECT_EQ(dir.ExpDays, 30); // Clear leaves the expiration
}

TEST(RepositoryDataTest, FileTimeHalvesAreUnsignedAndTheLocalDateIsKept) {
    ScopedEnv tz("TZ", "UTC");
    TStreamData record;
    Load(record,
        Bytes("26 04 4E 41 4D 45 05 61 2E 74 78 74"
              "24 04 55 54 43 4C 00 C0 89 76" // 2024-01-01 00:00 UTC
              "24 04 55 54 43 48 45 3C DA 01"
              "24 04 53 49 5A 45 0A 00 00 00"
              "24 03 55 4E 4F 03 00 00 00"
              "26 03 55 49 44 03 62 6F 62"));
    TRepoFileData file;
    EXPECT_FALSE(file.IsPrefix());
    file.ReadFromStream(record);
    EXPECT_EQ(file.Name, "a.txt");
    EXPECT_EQ(file.FileTimeLow, 0x7689C000u);
    EXPECT_EQ(file.FileTimeHigh, 0x01DA3C45u);
    EXPECT_EQ(file.Size, 10);
    EXPECT_EQ(file.OwnerNo, 3);
    EXPECT_EQ(file.OwnerID, "bob");

    EXPECT_EQ(file.GetFileDate(), *plat::TryEncodeDate(2024, 1, 1));
    file.FileTimeHigh += 1000; // computed once: later changes do not show
    EXPECT_EQ(file.GetFileDate(), *plat::TryEncodeDate(2024, 1, 1));

    Load(record, Bytes("24 04 55 54 43 4C 01 00 00 80"));
    file.ReadFromStream(record);
    EXPECT_EQ(file.FileTimeLow, 0x80000001u); // not a negative number
    EXPECT_EQ(file.FileTimeHigh, 0u);
    EXPECT_EQ(file.Name, "");
}

TEST(RepositoryDataTest, PrefixKeepsAllThirteenFields) {
    TStreamData record;
    Load(record,
        Bytes("04 2A 00 00 00" // a field before the entry
              "06 03 50 52 45" // prefix "PRE"
              "04 01 00 00 80" // file time low
              "04 00 00 DA 01" // file time high
              "04 03 00 00 00" // owner number
              "06 03 62 6F 62" // owner ID
              "04 0C 00 00 00" // project number
              "04 22 00 00 00" // container number
              "05 01" // state flag
              "06 02 43 31" // class name
              "02 05" // state
              "02 07" // icon
              "05 00" // overlay
              "05 01" // faded
              "04 63 00 00 00")); // the field after it
    EXPECT_EQ(record.ReadInteger(), 42);
    TRepoFilePrefixData prefix;
    EXPECT_TRUE(prefix.IsPrefix());
    prefix.ReadFromStream(record);
    EXPECT_EQ(prefix.Name, "PRE");
    EXPECT_EQ(prefix.FileTimeLow, 0x80000001u);
    EXPECT_EQ(prefix.FileTimeHigh, 0x01DA0000u);
    EXPECT_EQ(prefix.OwnerNo, 3);
    EXPECT_EQ(prefix.OwnerID, "bob");
    EXPECT_EQ(prefix.ProjectNo, 12);
    EXPECT_EQ(prefix.ContainerNo, 34);
    EXPECT_TRUE(prefix.StateFlag);
    EXPECT_EQ(prefix.ClassName, "C1");
    EXPECT_EQ(prefix.State, 5);
    EXPECT_EQ(prefix.Icon, 7);
    EXPECT_FALSE(prefix.Overlay);
    EXPECT_TRUE(prefix.Faded);
    EXPECT_EQ(record.ReadInteger(), 99);
}
