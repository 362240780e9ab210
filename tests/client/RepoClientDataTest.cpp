/*
 * Checks the records a repository client keeps in memory: permission strings, files and folders
 * paired between a server side and a local side, file prefixes, and the copying of records. Paired
 * entries point at each other, so several tests re-pair, clear or free one side and then look for
 * a leftover pointer on the other. DatedFile and OwnedPrefix build the parts, and PairedFolders
 * joins them into a ready pair that the RepoDir fixture gives to each of its tests. FolderNode
 * plays the tree node, and a TreeTraits specialisation leads from it to the folder record.
 */
#include "client/repository/srcRepoClientData.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

// A folder node of a side's full tree.
struct FolderNode {
    TRepoDirInfo dir;
};

} // namespace

// A specialisation must stand in a namespace that encloses the template and come before its first
// use. That is why the unnamed namespace is closed above and opened again below.
template <> struct plat::TreeTraits<FolderNode> {
    static TRepoDirInfo* Record(FolderNode* n) { return &n->dir; }
};

namespace {

TEST(RepoPermission, CodesStandAtIndexPlusEight) {
    const std::string all(16, '1');
    for (int code = rpCD; code <= rpGR; ++code) {
        SCOPED_TRACE(code);
        std::string one(16, '0');
        // Codes run from 0 to 8, so the zero-based index is the code plus 7: CD is character 7 and
        // GR character 15, the last of the 16.
        one[size_t(code + 7)] = '1';
        // Each code is tried against a string with a single one set, so a shift by one position
        // would show.
        for (int other = rpCD; other <= rpGR; ++other) {
            EXPECT_EQ(HasRepoPermission(one, other), other == code);
        }
        EXPECT_TRUE(HasRepoPermission(all, code));
        EXPECT_FALSE(HasRepoPermission("", code));
        EXPECT_FALSE(HasRepoPermission(NoRepoPermissions, code));
        // The string is cut just before the code's own character, the longest one that is still
        // too short.
        EXPECT_FALSE(HasRepoPermission(one.substr(0, size_t(code + 7)), code)) << "too short";
    }
    // -1 and 9 are the nearest values outside the codes. Index 6, where -1 would lead, does hold a
    // '1', so the code itself has to be checked.
    EXPECT_FALSE(HasRepoPermission(all, -1));
    EXPECT_FALSE(HasRepoPermission(all, 9));
    EXPECT_FALSE(HasRepoPermission("1111111000000000", rpCD)) << "positions 1-7 hold no code";
}

TEST(RepoPermission, AnyCountsTheFileAndDirectoryCodesOnly) {
    // IP and GR on their own give no access to files or directories and so do not count.
    EXPECT_FALSE(HasAnyRepoPermission("0000000000000011")); // IP, GR
    EXPECT_FALSE(HasAnyRepoPermission(""));
    EXPECT_TRUE(HasAnyRepoPermission("0000000001000000")); // RF
    EXPECT_TRUE(HasAnyRepoPermission("0000000000000100")); // CR
}

TEST(RepoPermission, SettingACodeChangesTheCodesTiedToIt) {
    // MD rests on CD, and AF and MF rest on WF: granting the upper one sets its base, and revoking
    // the base clears what rests on it, but not the other way round. CR excludes AF, WF and MF,
    // whichever side is granted.
    struct Case {
        const char* name;
        const char* before;
        int code;
        bool grant;
        // The whole string is compared, so changes to untied codes show too. A string under 16
        // characters comes back empty, while an unknown code leaves a full one as it was.
        const char* after;
    };
    // Positions:                  CD MD RF AF WF MF CR IP GR at 8..16.
    const Case cases[] = {
        { "granting MD sets CD", "0000000000000000", rpMD, true, "0000000110000000" },
        { "granting AF sets WF, clears CR", "0000000000000100", rpAF, true, "0000000000110000" },
        { "granting MF sets WF, clears CR", "0000000000000100", rpMF, true, "0000000000011000" },
        { "granting WF clears CR", "0000000000000100", rpWF, true, "0000000000010000" },
        { "granting CR clears AF, WF, MF", "0000000000111000", rpCR, true, "0000000000000100" },
        { "revoking CD clears MD", "0000000110000000", rpCD, false, "0000000000000000" },
        { "revoking WF clears MF and AF", "0000000000111000", rpWF, false, "0000000000000000" },
        { "revoking AF leaves WF", "0000000000110000", rpAF, false, "0000000000010000" },
        { "revoking MD leaves CD", "0000000110000000", rpMD, false, "0000000100000000" },
        { "RF alone, reserved positions kept", "1010101000000000", rpRF, true, "1010101001000000" },
        { "IP alone", "0000000000000000", rpIP, true, "0000000000000010" },
        { "GR alone", "0000000000000011", rpGR, false, "0000000000000010" },
        { "a longer string keeps its tail", "00000000000000001111", rpRF, true,
            "00000000010000001111" },
        { "too short", "000000000000000", rpRF, true, "" },
        { "empty", "", rpCD, false, "" },
        { "unknown code", "0000000000000000", 9, true, "0000000000000000" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SetRepoPermission(c.before, c.code, c.grant), c.after);
    }
}

// 100-ns steps since 1601 of a Unix time, plus a few steps more.
std::pair<uint32_t, uint32_t> FileTimeOf(int64_t unixSeconds, int64_t steps = 0) {
    // 11644473600 is the number of seconds from 1601 to 1970, and a second has 10,000,000 steps.
    // The LL suffixes keep the sum and the product in 64 bits.
    const auto value = uint64_t((unixSeconds + 11644473600LL) * 10000000LL + steps);
    // The low half comes first; DatedFile ties the pair to its two fields in that order.
    return { uint32_t(value), uint32_t(value >> 32) };
}

std::unique_ptr<TRepoFileInfo> DatedFile(
    const char* name, int64_t unixSeconds, int32_t size, int64_t steps = 0) {
    auto file = std::make_unique<TRepoFileInfo>();
    file->Name = name;
    std::tie(file->FileTimeLow, file->FileTimeHigh) = FileTimeOf(unixSeconds, steps);
    file->Size = size;
    return file;
}

TEST(RepoFileTwin, StatusReadsFromEachSide) {
    // 2023-10-29 00:30 and 01:30 UTC: both 02:30 in Central Europe, where the clock went
    // back at 03:00 that night.
    constexpr int64_t firstHalfPast = 1698539400;
    constexpr int64_t t = 1700000000;
    // Status 2 on both sides means equal. Otherwise 1 goes to the side that is behind and 0 to the
    // other. Time decides first and size only when the times are equal: a file 60 seconds older is
    // behind even though it is larger.
    struct Case {
        const char* name;
        int64_t timeA;
        int64_t stepsA;
        int32_t sizeA;
        int64_t timeB;
        int32_t sizeB;
        uint8_t statusA;
        uint8_t statusB;
    };
    // 10000 steps make a millisecond. A difference of 5000 steps therefore still counts as equal,
    // and 10000 is the first that does not.
    const Case cases[] = {
        { "same time and size", t, 0, 100, t, 100, 2, 2 },
        { "same time, this one smaller", t, 0, 100, t, 200, 1, 0 },
        { "this one older, larger", t - 60, 0, 500, t, 100, 1, 0 },
        { "this one newer, smaller", t + 1, 0, 10, t, 100, 0, 1 },
        { "less than a millisecond apart", t, 5000, 100, t, 100, 2, 2 },
        { "a millisecond apart", t, 10000, 100, t, 100, 0, 1 },
        { "the hour the clock went back", firstHalfPast, 0, 100, firstHalfPast + 3600, 100, 1, 0 },
    };
    // The rule sets the clock back on the last Sunday of October at 3:00. In a zone without such a
    // change the last case and the local time check below would prove nothing.
    testsupport::ScopedEnv tz("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = DatedFile("a.txt", c.timeA, c.sizeA, c.stepsA);
        // The name differs in case from the first file's, which does not keep the two from being
        // paired.
        auto b = DatedFile("A.TXT", c.timeB, c.sizeB);
        a->SetTwin(b.get());
        b->SetTwin(a.get());
        EXPECT_EQ(a->SyncStatus, c.statusA);
        EXPECT_EQ(b->SyncStatus, c.statusB);
        EXPECT_EQ(a->Twin(), b.get());
        EXPECT_EQ(b->Twin(), a.get());
    }
    auto a = DatedFile("a", firstHalfPast, 1);
    auto b = DatedFile("a", firstHalfPast + 3600, 1);
    // An hour lies between these files, yet their local dates are equal. A status worked out from
    // GetFileDate would call them the same, while the last case above expects one to be behind.
    EXPECT_EQ(a->GetFileDate(), b->GetFileDate()) << "local times repeat in that hour";

    // Only "a" makes the calls here, and taking its twin away must leave no link on the other file
    // either.
    a->SetTwin(b.get());
    a->SetTwin(nullptr);
    EXPECT_EQ(a->SyncStatus, 0);
    EXPECT_EQ(a->Twin(), nullptr);
    EXPECT_EQ(b->Twin(), nullptr) << "unpaired on both sides";
}

// A file never points at a freed or re-paired partner.
TEST(RepoFileTwin, PairsStayMutual) {
    auto a = DatedFile("a", 1700000000, 1);
    auto b = DatedFile("a", 1700000000, 1);
    auto c = DatedFile("a", 1700000000, 2);
    a->SetTwin(b.get());
    b->SetTwin(a.get());
    // "b" moves from "a" to "c". "a" must lose both its link and its status, or it would go on
    // naming a partner that belongs to another file.
    b->SetTwin(c.get());
    EXPECT_EQ(a->Twin(), nullptr);
    EXPECT_EQ(a->SyncStatus, 0);
    // "c" never called SetTwin itself: pairing from one side also sets the link back.
    EXPECT_EQ(c->Twin(), b.get());
    EXPECT_EQ(c->SyncStatus, 0);
    // Freeing a paired file has to clear its partner's pointer, which would otherwise lead to
    // freed memory.
    b.reset();
    EXPECT_EQ(c->Twin(), nullptr);
}

TEST(RepoFileInfo, ExtensionAfterTheLastDot) {
    // Only the last dot counts, even as the first character: ".profile" is all extension. No dot
    // and nothing behind the dot both give an empty text.
    const std::pair<const char*, const char*> cases[] = {
        { "a.txt", "txt" },
        { "archive.tar.gz", "gz" },
        { "README", "" },
        { "name.", "" },
        { ".profile", "profile" },
    };
    for (const auto& [name, extension] : cases) {
        TRepoFileInfo file;
        file.Name = name;
        EXPECT_EQ(file.GetExtension(), extension) << name;
    }
}

std::unique_ptr<TRepoFilePrefix> OwnedPrefix(
    int32_t owner, const char* text, int32_t container = 0) {
    auto prefix = std::make_unique<TRepoFilePrefix>();
    prefix->OwnerNo = owner;
    prefix->Name = text;
    prefix->ContainerNo = container;
    return prefix;
}

TEST(RepoPrefixes, OwnLongestFirstOthersKeepTheirOrder) {
    TRepoFileList list;
    for (auto [owner, text] : std::vector<std::pair<int32_t, const char*>> { { 8, "Alpha" },
             { 7, "Ab" }, { 9, "Zed" }, { 7, "Abcdef" }, { 7, "Abc" }, { 8, "B" }, { 7, "Xyz" } }) {
        list.AddPrefix(OwnedPrefix(owner, text));
    }
    // User 7's prefixes go first by falling length: 6, 3, 3 and 2 characters. The rest stay as
    // they were added, so "Alpha", "Zed" and "B" are not sorted among themselves.
    list.SortPrefixes(7);
    std::vector<std::string> order;
    for (int i = 0; i < list.PrefixCount(); ++i) {
        order.push_back(list.GetPrefix(i)->Name);
    }
    EXPECT_EQ(
        order, (std::vector<std::string> { "Abcdef", "Abc", "Xyz", "Ab", "Alpha", "Zed", "B" }));

    const auto own = OwnedPrefix(7, "Ab");
    const auto other = OwnedPrefix(8, "Abcdef");
    // The owner outranks the length: the user's own two letters come before six of somebody
    // else's.
    EXPECT_LT(ComparePrefixes(*own, *other, 7), 0);
    EXPECT_GT(ComparePrefixes(*other, *own, 7), 0);
    // Two prefixes of other users compare as equal whatever their length, so keeping their order
    // depends on a stable sort.
    EXPECT_EQ(ComparePrefixes(*other, *OwnedPrefix(9, "A"), 7), 0);
}

// A server folder with two files and two prefixes, paired with a local folder.
struct PairedFolders {
    // Pairs the folders first and then "a.txt" with "A.TXT". "b.txt" stays without a twin, and the
    // two prefixes exist on the server side only until a test copies them.
    PairedFolders() {
        server.dir.No = 4;
        server.dir.Name = "docs";
        server.dir.ExpDays = 30;
        TRepoFileList& files = server.dir.GetFileList();
        files.AddFile(DatedFile("a.txt", 1700000000, 10));
        files.AddFile(DatedFile("b.txt", 1700000000, 20));
        files.AddPrefix(OwnedPrefix(7, "Design", 12));
        files.AddPrefix(OwnedPrefix(8, "Build", 34));
        local.dir.GetFileList().AddFile(DatedFile("A.TXT", 1700000000, 10));
        server.dir.SetTwin(&local);
        local.dir.SetTwin(&server);
        TRepoFileInfo* s = server.dir.GetFileList().GetFile(0);
        TRepoFileInfo* l = local.dir.GetFileList().GetFile(0);
        s->SetTwin(l);
        l->SetTwin(s);
    }
    // While paired, each node is known to the other by its address, so neither may be moved.
    FolderNode server;
    FolderNode local;
};

class RepoDir : public ::testing::Test, protected PairedFolders { };

TEST_F(RepoDir, TwinFolderIsTheRecordOfTheNode) {
    // GetTwinViewNode reads the ViewNode of the twin's record, so it has to be set on the local
    // side and not on the server folder that is asked.
    local.dir.ViewNode = &local;
    // SetTwin was given the node; the record inside it is what GetTwinDir returns, while TwinNode
    // keeps the node itself.
    EXPECT_EQ(server.dir.GetTwinDir(), &local.dir);
    EXPECT_EQ(server.dir.TwinNode, &local);
    EXPECT_EQ(server.dir.TwinState, 2);
    EXPECT_EQ(server.dir.GetTwinViewNode(), &local);
    server.dir.SetTwin(nullptr);
    EXPECT_EQ(server.dir.GetTwinDir(), nullptr);
    EXPECT_EQ(server.dir.TwinState, 0);
    EXPECT_EQ(server.dir.GetTwinViewNode(), nullptr);
}

TEST_F(RepoDir, ClearingFileTwinsUnpairsBothSides) {
    // Called on the local folder, yet the server's file must lose its link too.
    local.dir.ClearFileTwins();
    EXPECT_EQ(server.dir.GetFileList().GetFile(0)->Twin(), nullptr);
    EXPECT_EQ(local.dir.GetFileList().GetFile(0)->SyncStatus, 0);
}

TEST_F(RepoDir, ClearKeepsExpirationAndPrefixesOnly) {
    // Gives a value to each field that Clear has to reset, as a field still at its default would
    // pass unnoticed. ExpDays and the prefixes come from PairedFolders.
    server.dir.OwnerNo = 7;
    server.dir.OwnerID = "ann";
    server.dir.Permissions = "0000000111111111";
    server.dir.GetUsers().Add(std::make_unique<TPrjUser>());
    server.dir.Stale = false;
    server.dir.FullNode = &server;
    server.dir.ViewNode = &server;

    server.dir.Clear();
    // A cleared folder has number -1 and not 0, and it is stale again, so that its contents count
    // as not loaded.
    EXPECT_EQ(server.dir.No, -1);
    EXPECT_EQ(server.dir.Name, "");
    EXPECT_EQ(server.dir.OwnerNo, -1);
    EXPECT_EQ(server.dir.OwnerID, "Unknown");
    EXPECT_EQ(server.dir.ExpDays, 30);
    EXPECT_EQ(server.dir.Permissions, NoRepoPermissions);
    EXPECT_EQ(server.dir.GetUsers().Count(), 0);
    EXPECT_TRUE(server.dir.Stale);
    EXPECT_EQ(server.dir.TwinState, 0);
    EXPECT_EQ(server.dir.FullNode, nullptr);
    EXPECT_EQ(server.dir.ViewNode, nullptr);
    EXPECT_EQ(server.dir.GetFileList().FileCount(), 0);
    EXPECT_EQ(server.dir.GetFileList().PrefixCount(), 2);
}

// A row keeps a handle, never a bare pointer: freed entries read as gone, and the other
// side's twins do not point at them.
TEST(RepoDirRows, FreedEntriesLeaveNoRowOrTwinPointingAtThem) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas below may not capture anything.
        void (*drop)(TRepoDirInfo&);
        bool prefixesKept;
    };
    // SetStale drops the files with either value. The prefixes outlast it and a cleared folder,
    // and go only when the list itself is cleared.
    const Case cases[] = {
        { "stale", [](TRepoDirInfo& d) { d.SetStale(true); }, true },
        { "no longer stale", [](TRepoDirInfo& d) { d.SetStale(false); }, true },
        { "cleared folder", [](TRepoDirInfo& d) { d.Clear(); }, true },
        { "cleared list", [](TRepoDirInfo& d) { d.GetFileList().Clear(); }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PairedFolders p;
        TRepoFileList& files = p.server.dir.GetFileList();
        // Both handles are taken before the drop, since they have to show what happens to entries
        // that existed.
        const TRepoFileHandle row = files.GetFileHandle(0);
        const TRepoPrefixHandle prefixRow = files.GetPrefixHandle(0);
        // The pointer from lock lives only for this statement. Kept in a variable it would hold
        // the file alive, and the row could not expire below.
        ASSERT_EQ(row.lock().get(), files.GetFile(0));

        c.drop(p.server.dir);
        EXPECT_TRUE(row.expired());
        EXPECT_EQ(prefixRow.expired(), !c.prefixesKept);
        const TRepoFileInfo* localFile = p.local.dir.GetFileList().GetFile(0);
        EXPECT_EQ(localFile->Twin(), nullptr);
        EXPECT_EQ(localFile->SyncStatus, 0);
    }
    // A position that an empty list does not have gives an empty handle, not an error.
    EXPECT_FALSE(TRepoFileList().GetFileHandle(0).lock());
}

TEST_F(RepoDir, FreeingATwinFolderUnpairsWhoeverPointsAtIt) {
    // In the second pass only the server folder calls SetTwin, so the cleanup must not depend on
    // the other folder having been paired by its own call.
    for (const bool mutual : { true, false }) {
        SCOPED_TRACE(mutual ? "paired both ways" : "paired one way");
        auto other = std::make_unique<FolderNode>();
        server.dir.SetTwin(other.get());
        if (mutual) {
            other->dir.SetTwin(&server);
        }
        other.reset();
        EXPECT_EQ(server.dir.GetTwinDir(), nullptr);
        EXPECT_EQ(server.dir.TwinNode, nullptr);
        EXPECT_EQ(server.dir.TwinState, 0);
    }
    auto gone = std::make_unique<FolderNode>();
    gone->dir.SetTwin(&local);
    gone.reset(); // leaves nothing behind in the folder it pointed at
    // Unpairing looks at the former partner, which is freed by now; a link left behind would be
    // followed here.
    local.dir.SetTwin(nullptr);
}

TEST_F(RepoDir, LocalFolderCopiesAndLinksTheServerPrefixes) {
    // Copying replaces the list, so this prefix and its container number 1 must be gone
    // afterwards.
    local.dir.GetFileList().AddPrefix(OwnedPrefix(7, "Old", 1));
    local.dir.CopyPrefixesFromTwin();
    TRepoFileList& copies = local.dir.GetFileList();
    ASSERT_EQ(copies.PrefixCount(), 2);
    for (int i = 0; i < 2; ++i) {
        TRepoFilePrefix* original = server.dir.GetFileList().GetPrefix(i);
        TRepoFilePrefix* copy = copies.GetPrefix(i);
        EXPECT_EQ(copy->Name, original->Name);
        EXPECT_EQ(copy->ContainerNo, original->ContainerNo);
        // Name and container are copied, but the objects are separate: each copy and its original
        // are linked as twins in both directions.
        EXPECT_EQ(copy->Twin(), original);
        EXPECT_EQ(original->Twin(), copy);
    }
    // 34 arrived with the copy of "Build", and 1 went with "Old".
    EXPECT_TRUE(local.dir.HasContainerPrefix(34));
    EXPECT_FALSE(local.dir.HasContainerPrefix(1));
    TRepoFilePrefix* design = server.dir.GetFileList().GetPrefix(0);
    copies.ClearPrefixes();
    EXPECT_EQ(design->Twin(), nullptr) << "no link to a freed copy";

    // Copies again to restore the links, so that ClearPrefixTwins can be seen to cut them on both
    // sides while the prefixes themselves stay.
    local.dir.CopyPrefixesFromTwin();
    server.dir.ClearPrefixTwins();
    EXPECT_EQ(design->Twin(), nullptr);
    EXPECT_EQ(copies.GetPrefix(0)->Twin(), nullptr);

    // A twin without a file list gives no prefixes.
    FolderNode bare;
    local.dir.GetFileList().AddPrefix(OwnedPrefix(7, "Old", 1));
    // Moves the local folder from the server to a twin that was never given a list. The old prefix
    // must still go, and the copying must not create a list on the twin.
    local.dir.SetTwin(&bare);
    local.dir.CopyPrefixesFromTwin();
    EXPECT_EQ(local.dir.GetFileList().PrefixCount(), 0);
    EXPECT_FALSE(bare.dir.HasFileList());
    EXPECT_FALSE(bare.dir.HasContainerPrefix(12));
}

TEST(RepoRecords, AssignCopiesTheListedFields) {
    TRepoRootInfo root;
    root.No = 3;
    root.Name = "Main";
    root.Root = "home";
    root.Fixed = false;
    root.Locked = true;
    root.OwnerNo = 7;
    root.OwnerID = "ann";
    root.Active = true;
    root.LocalHome = "/data/main/";
    TRepoRootInfo rootCopy;
    // Changes made to the source later are not covered here; the checks compare single fields with
    // the values set above.
    rootCopy.Assign(root);
    EXPECT_EQ(rootCopy.No, 3);
    EXPECT_EQ(rootCopy.Root, "home");
    EXPECT_FALSE(rootCopy.Fixed);
    EXPECT_TRUE(rootCopy.Locked);
    EXPECT_EQ(rootCopy.OwnerID, "ann");
    EXPECT_TRUE(rootCopy.Active);
    EXPECT_EQ(rootCopy.LocalHome, "/data/main/");

    TRepoDirInfo dir;
    dir.No = 5;
    dir.Name = "docs";
    dir.OwnerNo = 7;
    dir.OwnerID = "ann";
    dir.ExpDays = 9;
    dir.RootInfo = &root;
    dir.Permissions = "0000000001000000";
    TRepoDirInfo copy;
    copy.Assign(dir);
    EXPECT_EQ(copy.No, 5);
    EXPECT_EQ(copy.Name, "docs");
    EXPECT_EQ(copy.OwnerID, "ann");
    // The copy shares the root record and does not duplicate it, so that record must outlive both
    // folders.
    EXPECT_EQ(copy.RootInfo, &root);
    EXPECT_EQ(copy.Permissions, "0000000001000000");
    EXPECT_EQ(copy.ExpDays, 0) << "the expiration is not copied";
    // Assign copies what describes the folder but not its loaded state, so the copy still has to
    // load its contents.
    EXPECT_TRUE(copy.NeedsReload());
}

} // namespace
