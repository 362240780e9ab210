// The rules of the server file commands and of the files made from container names.
#include "client/repository/srcRepoAddNewFiles.h"
#include "client/repository/srcRepoFilterDialog.h"
#include "client/repository/srcRepoServerFiles.h"
#include "client/session/srcTaskClassID.h"
#include "tests/client/RepoFixtures.h"
#include "tests/client/TestUsers.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

using testusers::Me;
using testusers::Other;

// Starts from the string that grants nothing and sets one character for each code, so a case lists
// only the rights it is about. Each code must have a position of at least 1, because one is
// subtracted to reach the string index.
std::string RepoRightsOf(std::initializer_list<int> codes) {
    std::string rights(NoRepoPermissions);
    for (int code : codes) {
        rights[static_cast<size_t>(RepoPermissionPosition(code) - 1)]
            = '1'; // positions count from 1
    }
    return rights;
}

// Only name and owner are set, the two values of a file that differ between the cases.
std::unique_ptr<TRepoFileInfo> OwnedFile(const char* name, int32_t owner) {
    auto f = std::make_unique<TRepoFileInfo>();
    f->Name = name;
    f->OwnerNo = owner;
    return f;
}

} // namespace

// The write right rpWF covers the user's own files and rpMF those of others too, while adding
// needs rpAF. With rpCR the prefix decides instead: a name starting with the user's own "Apollo"
// may be changed and added even if another user owns the file, and "Zeus.txt" is refused even to
// its owner, with rpMF or without.
TEST(RepoServerFileRights, ChangeAndAddByRightsOwnerAndPrefix) {
    TRepoUIProc ui(repotest::LoginOf(Me, "alice", false), "/tmp/unused/");
    struct Case {
        std::string rights;
        int32_t owner;
        const char* name;
        bool change;
        bool add;
    };
    // "Apollo" is an own prefix of the directory; "Zeus" no prefix at all.
    const Case cases[] = {
        { RepoRightsOf({ rpWF }), Me, "a.txt", true, false },
        { RepoRightsOf({ rpWF }), Other, "a.txt", false, false },
        { RepoRightsOf({ rpMF, rpWF }), Other, "a.txt", true, false },
        { RepoRightsOf({ rpAF }), Other, "a.txt", false, true },
        { RepoRightsOf({ rpAF, rpWF }), Me, "a.txt", true, true },
        { RepoRightsOf({ rpCR }), Other, "Apollo-plan.txt", true, true },
        { RepoRightsOf({ rpCR }), Me, "Zeus.txt", false, false },
        { RepoRightsOf({ rpCR, rpMF }), Me, "Zeus.txt", false, false },
        { std::string(NoRepoPermissions), Me, "a.txt", false, false },
    };
    for (const Case& c : cases) {
        // Each case builds its own directory, since AddPrefix takes the prefix over and a shared
        // list would grow with every pass.
        TRepoDirInfo dir;
        dir.Permissions = c.rights;
        auto prefix = std::make_unique<TRepoFilePrefix>();
        prefix->Name = "Apollo";
        prefix->OwnerNo = Me;
        dir.GetFileList().AddPrefix(std::move(prefix));
        const auto file = OwnedFile(c.name, c.owner);
        SCOPED_TRACE(c.rights + " " + c.name + " owner " + std::to_string(c.owner));
        EXPECT_EQ(MayChangeServerFile(ui, dir, *file), c.change);
        EXPECT_EQ(MayAddServerFile(ui, dir, c.name), c.add);
    }
}

// The path is the folder, the file name, a number and ".tmp", with the number counting up from 0
// until no such file exists. Names with a separator, the parent name and the empty name give no
// path at all.
TEST(RepoDiffCopy, TakesTheFirstFreeNumberAndRefusesNamesThatLeaveTheFolder) {
    testsupport::TempDir temp;
    const auto first = DiffCopyPath(temp.path(), "plan.txt");
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, temp.path() + "/plan.txt.0.tmp");
    // The temporary stream closes at the end of the statement, so number 0 is taken when the next
    // call looks. That call passes the folder with a closing slash, which must not be doubled in
    // the result.
    std::ofstream(*first).put('x');
    EXPECT_EQ(
        DiffCopyPath(temp.path() + "/", "plan.txt").value_or(""), temp.path() + "/plan.txt.1.tmp");
    for (const char* bad : { "../x", "a/b", "..", "", "a\\b" }) {
        EXPECT_FALSE(DiffCopyPath(temp.path(), bad)) << bad;
    }
}

// The extension list is split at semicolons, blanks are trimmed and the empty piece after the last
// one is dropped, so ".dwg; .pdf ;" turns Plan into two names. A container whose class is empty,
// not found or not to be used keeps its bare name. The results follow the order of the containers.
TEST(RepoContainerFiles, ProposalsFollowTheContainersClass) {
    TTaskClassIDList classes;
    auto drawing = std::make_unique<TTaskClassID>();
    drawing->Name = "Drawing";
    drawing->Extensions = ".dwg; .pdf ;";
    classes.Add(std::move(drawing));
    const std::vector<TRepoContainerRef> containers {
        { 1, "Plain", false, "Drawing" }, // not in status-icon mode: the class does not count
        { 2, "Plan", true, "Drawing" }, { 3, "Note", true, "Unknown" }, { 4, "Bare", true, "" },
        { 5, "Plan", true, "drawing" }, // the class is looked up case-sensitively
    };
    EXPECT_EQ(ProposeContainerFileNames(containers, &classes),
        (std::vector<std::string> { "Plain", "Plan.dwg", "Plan.pdf", "Note", "Bare", "Plan" }));
}

// A caption given twice yields one path, at its first place in the result. A file that already
// exists is emptied, so the eleven bytes of old content leave a size of 0.
TEST(RepoContainerFiles, CreatesEachCaptionOnceEmptyAndRefusesEscapingNames) {
    testsupport::TempDir temp;
    const std::string folder = temp.path() + "/Temp";
    std::string error;
    ASSERT_TRUE(fs::create_directories(folder));
    std::ofstream(folder + "/Plan.dwg") << "old content";
    const auto made = CreateEmptyFiles(folder, { "Plan.dwg", "Note", "Plan.dwg" }, error);
    ASSERT_TRUE(made) << error;
    EXPECT_EQ(*made, (std::vector<std::string> { folder + "/Plan.dwg", folder + "/Note" }));
    EXPECT_EQ(fs::file_size(folder + "/Plan.dwg"), 0u);

    // This file lies exactly where "../x" would lead from the folder. Its four bytes must survive,
    // or the refused name was followed after all.
    std::ofstream(temp.path() + "/x") << "keep";
    EXPECT_FALSE(CreateEmptyFiles(folder, { "Fresh", "../x" }, error));
    EXPECT_NE(error.find("../x"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder + "/Fresh")); // nothing written before the refusal
    EXPECT_EQ(fs::file_size(temp.path() + "/x"), 4u);
}

// A line with a minus goes to the exclude list, one with a plus or no sign to the include list.
// Keywords are trimmed and put in lower case, and an empty line or a lone sign adds nothing. Both
// lists are emptied first, so "stale" disappears from each.
TEST(RepoFilterKeywords, MemoLinesBecomeIncludeAndExcludeKeywords) {
    TStringList include { "stale" };
    TStringList exclude { "stale" };
    ReadKeywords("  Play \r\n-Master\r\n+\r\n-\r\n\r\n+Scan\r\n", include, exclude);
    EXPECT_EQ(include, (TStringList { "play", "scan" }));
    EXPECT_EQ(exclude, (TStringList { "master" }));
    // Written back and read again, the lists stay.
    TStringList include2, exclude2;
    ReadKeywords(WriteKeywords(include, exclude), include2, exclude2);
    EXPECT_EQ(include2, include);
    EXPECT_EQ(exclude2, exclude);
}

// The index runs through the public presets first and then the private ones: with one of each, 0
// is public, 1 is private and 2 is past the end. Public presets are for administrators, private
// ones for everybody. No selection, given as -1, disables the buttons.
TEST(RepoFilterPresetButtons, ByAdministratorAndKind) {
    TRepoFilterPresets presets;
    presets.Public.Add(std::make_unique<TRepoFilterData>());
    presets.Private.Add(std::make_unique<TRepoFilterData>());
    struct Case {
        int index;
        bool admin;
        bool enabled;
    };
    const Case cases[] = {
        { -1, true, false },
        { 0, true, true },
        { 0, false, false },
        { 1, false, true },
        { 1, true, true },
        { 2, true, false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PresetButtonsEnabled(presets, c.index, c.admin), c.enabled)
            << c.index << (c.admin ? " admin" : " user");
    }
}
