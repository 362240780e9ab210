/*
 * Checks the client's settings files: the main configuration, the window positions and the saved
 * string lists are written, compared with bytes set down by hand, and read back. The fixture gives
 * a test its own HOME and a secret store in memory, and a further configuration made over the same
 * two plays the next start of the program. The sign-in tests follow a password from an old file
 * into the store and search the files under HOME for traces of it. The position tests fill the
 * fields with distinct numbers and flatten them into one list, so that swapped or skipped keys
 * show up as a difference. The rest deals with torn values, failed writes and paths built from the
 * server and the signed-in user.
 */
#include "client/session/srcClientConfig.h"
#include "client/session/srcPositionConfig.h"
#include "client/session/srcSavedStrings.h"
#include "foundation/MessengerTree.h"
#include "foundation/Unit_EncDec.h"
#include "foundation/Unit_Logs.h"
#include "platform/core/SecretStore.h"
#include "tests/client/ClientSettingsList.h"
#include "tests/client/ConfigRecordBytes.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDirIterator>

#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>

using namespace testsupport;

namespace {

// A HOME of its own holding the program folder and the user-data folder.
class ConfigHome : public ::testing::Test {
protected:
    // The order of these members matters: home_ is taken from the folder and the variables from
    // home_. They are destroyed the other way round, so the folder goes last.
    TempDir root_;
    const std::string home_ = root_.path();
    ScopedEnv homeEnv_ { "HOME", home_ };
    ScopedEnv dataEnv_ { "XDG_DATA_HOME", home_ + "/.local/share" };
    ScopedEnv configEnv_ { "XDG_CONFIG_HOME", home_ + "/.config" };
    // Shared with the configurations, so the test can look inside it and the entries outlive any
    // one of them.
    std::shared_ptr<plat::MemorySecretStore> store_ = std::make_shared<plat::MemorySecretStore>();

    // Each call builds a new configuration over the same folders and the same store. A second call
    // therefore sees only what the first one really saved.
    std::unique_ptr<TClientConfig> MakeConfig() {
        return std::make_unique<TClientConfig>(
            std::make_unique<TConfFiles>(home_ + "/prog"), store_);
    }
    std::string UserData() const { return home_ + "/.local/share/Vantorelle/"; }
    std::string ClientCfg() const { return UserData() + "Conf/Client.cfg"; }
    void WriteClientCfg(const std::string& bytes) {
        // mkpath also succeeds when the folder is already there, so a test can write the file
        // again and again in a loop.
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(UserData() + "Conf")));
        ASSERT_TRUE(WriteFileBytes(ClientCfg(), bytes));
    }
};

// The offsets of the length-prefixed names must rise in the given order.
void ExpectKeyOrder(const std::string& bytes, const std::vector<std::string>& keys) {
    size_t last = 0;
    for (const std::string& key : keys) {
        // The length byte goes in front of the name, which keeps a short name from matching the
        // start of a longer one: CHK_REPO_DIR is sought with 12 before it, CHK_REPO_DIR_TIME with
        // 17.
        const size_t at = bytes.find(char(key.size()) + key, last);
        ASSERT_NE(at, std::string::npos) << key << " missing or out of order";
        // This is the last letter of the name just found, so the next name must begin further on.
        last = at + key.size();
    }
}

std::vector<std::string> FilesHolding(const std::string& folder, const std::string& bytes) {
    std::vector<std::string> hits;
    // The user data lies below ".local", and without the Hidden filter the walk would pass that
    // folder by.
    QDirIterator it(
        QString::fromStdString(folder), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const std::string path = it.next().toStdString();
        if (ReadFileBytes(path).find(bytes) != std::string::npos) {
            hits.push_back(path);
        }
    }
    return hits;
}

// Builds the older form of the file, in which LPW carries the encoded password; Save writes that
// field empty.
std::string OldClientCfgWithPassword(const std::string& id, const std::string& password) {
    using namespace recbytes;
    return Bool(true, "SavePW") + Enc(EncodeString(id), "LID") + Enc(EncodeString(password), "LPW");
}

} // namespace

using ClientConfigTest = ConfigHome;

TEST_F(ClientConfigTest, EveryKeyRoundTripsInFileOrderAndType) {
    auto config = MakeConfig();
    SetEverySetting(*config);
    ASSERT_TRUE(config->Save());

    // In the first field 07 is the length of the name and 1F 00 is 31, low byte first. The fields
    // take 2 + 7 + 2 and 2 + 8 + 2 bytes, which makes the 23 compared here.
    const std::string bytes = ReadFileBytes(ClientCfg());
    // PRJ_ROW 31 and PRJ_PAGE 17 as named words open the file.
    EXPECT_EQ(Hex(bytes.substr(0, 23)),
        Hex(Bytes("23 07 50 52 4A 5F 52 4F 57 1F 00  23 08 50 52 4A 5F 50 41 47 45 11 00")));
    EXPECT_NE(bytes.find(Bytes("25 11 54 41 53 4B 5F 43 41 54 45 5F 56 49 53 49 42 4C 45 00")),
        std::string::npos)
        << "TASK_CATE_VISIBLE false as a named boolean";
    EXPECT_NE(bytes.find(Bytes("22 10 52 45 50 4F 5F 54 52 41 4E 53 5F 43 4F 55 4E 54 04")),
        std::string::npos)
        << "REPO_TRANS_COUNT 4 as a named byte";
    EXPECT_NE(bytes.find(recbytes::Enc(EncodeString("alice"), "LID") + Bytes("27 03 4C 50 57 00")),
        std::string::npos)
        << "LID encoded, then LPW empty";
    const std::string tail = Bytes("24 0D 42 55 44 44 59 5F 43 41 50 54 49 4F 4E 03 00 00 00"
                                   "26 08 4C 4F 47 5F 52 55 4C 45 04 33 32 31 30");
    // Without this a file shorter than the tail would make the unsigned subtraction below wrap
    // round.
    ASSERT_GE(bytes.size(), tail.size());
    EXPECT_EQ(Hex(bytes.substr(bytes.size() - tail.size())), Hex(tail))
        << "BUDDY_CAPTION as a named int32, LOG_RULE last";
    // The byte checks above cover only a few keys; this one fixes the place of the others.
    ExpectKeyOrder(bytes,
        { "PRJ_ROW", "PRJ_PAGE", "TEAMTASK_ROW", "TASK_CATE_VISIBLE", "A_LOGIN", "SavePW", "LID",
            "LPW", "SYS_AWAY", "SAVE_MSG_LOG", "MSG_LOG_PATH", "TRANS_FILE_PATH", "GANT_NAME",
            "GANT_COLOR", "GANT_TODAY", "GANT_SAVE", "GANT_SAVE_TIME", "DIFF_APP", "BACK_REPO_FILE",
            "REPO_TRANS_COUNT", "CHK_REPO_DIR", "CHK_REPO_DIR_TIME", "FAVOURITE_ALERT",
            "FAVOURITE_ALERT_TIME", "MY_TASK_CNT", "MSG_ALERT", "MSG_SND", "SUSPEND_MSG_SND",
            "MSG_SND_FILE", "ARM_SND", "ARM_SND_FILE", "BUDDY_CAPTION", "LOG_RULE" });

    // Read into a fresh object, so a key that is written well but read into the wrong field is
    // noticed too.
    auto reread = MakeConfig();
    EXPECT_EQ(Settings(*reread), Settings(*config));
}

TEST_F(ClientConfigTest, DefaultsWithoutAFileComeFromThePathMap) {
    auto config = MakeConfig();
    EXPECT_EQ(config->Server.Host, "127.0.0.1");
    EXPECT_EQ(config->Server.Port, 10101);
    EXPECT_EQ(config->MsgLogPath, UserData() + "MsgLogs/");
    EXPECT_EQ(config->MsgSndFile, home_ + "/prog/Snd/Receive_Msg.wav");
    EXPECT_EQ(config->ArmSndFile, home_ + "/prog/Snd/Alarm.wav");
    // The documents folder is asked of the path map, so only the part added to it is fixed here.
    EXPECT_EQ(config->TransFilePath, config->ConfFiles->DocumentsDir() + "My Received Files/");
    EXPECT_EQ(config->LastFolder, config->ConfFiles->DocumentsDir());
    EXPECT_EQ(config->LogRule, "0123");
    EXPECT_EQ(config->LoginUser, nullptr);
    EXPECT_EQ(config->LoginUserIndex, -1);
}

TEST_F(ClientConfigTest, ShortIntervalsAreCorrectedOnReading) {
    struct Case {
        int32_t chkRepoDirTime, favouriteAlertTime;
        int32_t expectedChk, expectedFavourite;
    };
    const Case cases[] = {
        { 100, 500, 120, 1200 },
        { 60, 300, 120, 1200 },
        { 119, 599, 120, 1200 },
        { 120, 600, 120, 600 },
        { 301, 3600, 301, 3600 },
    };
    // The two limits work differently. CHK_REPO_DIR_TIME below 120 becomes 120, the least it
    // accepts, but FAVOURITE_ALERT_TIME below 600 becomes 1200, twice its least value. So 599
    // gives 1200 while 600 stays 600.
    for (const Case& c : cases) {
        WriteClientCfg(recbytes::Int(c.chkRepoDirTime, "CHK_REPO_DIR_TIME")
            + recbytes::Int(c.favouriteAlertTime, "FAVOURITE_ALERT_TIME"));
        auto config = MakeConfig();
        EXPECT_EQ(config->ChkRepoDirTime, c.expectedChk) << c.chkRepoDirTime;
        EXPECT_EQ(config->FavouriteAlertTime, c.expectedFavourite) << c.favouriteAlertTime;
    }
}

TEST_F(ClientConfigTest, LogRulesAreDigitsInPriorityOrder) {
    struct Case {
        std::string file;
        std::vector<int> rules;
    };
    const Case cases[] = {
        { recbytes::Int(5, "SYS_AWAY"), { 0, 1, 2, 3 } },
        { recbytes::Str("3x1", "LOG_RULE"), { 3, 4, 1 } },
        { recbytes::Str("", "LOG_RULE"), {} },
    };
    // A file without LOG_RULE gives the default order. In "3x1" the letter is not skipped: it
    // keeps its place in the order and reads as 4, which is outside the default rules 0 to 3.
    for (const Case& c : cases) {
        WriteClientCfg(c.file);
        auto config = MakeConfig();
        std::vector<int> rules;
        for (int i = 0; i < config->LogRuleCount(); ++i) {
            rules.push_back(config->GetLogRule(i));
        }
        EXPECT_EQ(rules, c.rules);
    }
    auto config = MakeConfig();
    // Emptied first, since the new configuration comes with rules already. The 12 then leaves the
    // string as it was, because a rule takes a single digit, and the others are added in the order
    // of the calls.
    config->ClearLogRules();
    config->AddLogRule(2);
    config->AddLogRule(12); // not a rule
    config->AddLogRule(0);
    EXPECT_EQ(config->LogRule, "20");
}

TEST_F(ClientConfigTest, DamagedFileKeepsWhatWasReadBeforeTheDamage) {
    auto writer = MakeConfig();
    SetEverySetting(*writer);
    ASSERT_TRUE(writer->Save());
    std::string bytes = ReadFileBytes(ClientCfg());
    // The 08 is the length byte before the name. The escape ends there because "S" is not a hex
    // digit.
    const size_t sysAway = bytes.find("\x08SYS_AWAY");
    ASSERT_NE(sysAway, std::string::npos);
    // Length byte and name take 9 bytes, so a cut at 10 leaves just one byte of the value.
    bytes.resize(sysAway + 10); // inside the SYS_AWAY value
    WriteClientCfg(bytes);

    auto config = MakeConfig();
    // PRJ_ROW and LID stand before the cut and keep the saved values. SYS_AWAY and the keys after
    // it hold their defaults, which is why LOG_RULE is "0123" again and not the order that was
    // saved.
    EXPECT_EQ(config->PrjRow, 31);
    EXPECT_EQ(config->LID, "alice");
    EXPECT_EQ(config->SysAway, 900);
    EXPECT_EQ(config->GantSaveTime, 5);
    EXPECT_EQ(config->LogRule, "0123");
}

TEST_F(ClientConfigTest, OldPasswordMovesToTheProtectedStorageAndIsWrittenEmpty) {
    WriteClientCfg(OldClientCfgWithPassword("alice", "old-secret"));
    auto config = MakeConfig();
    // Reading the file is enough to move the password: it is in the store, under host and port and
    // the ID, before Save is called.
    EXPECT_EQ(store_->Lookup("127.0.0.1:10101", "alice"), "old-secret");
    EXPECT_EQ(config->GetSavedPassword(), "old-secret");
    ASSERT_TRUE(config->Save());

    const std::string bytes = ReadFileBytes(ClientCfg());
    EXPECT_NE(bytes.find(Bytes("27 03 4C 50 57 00")), std::string::npos);
    EXPECT_EQ(bytes.find("old-secret"), std::string::npos);
    // The encoded form is searched for as well, since that is how the old file held the password.
    EXPECT_EQ(bytes.find(EncodeString("old-secret")), std::string::npos);

    // The next start puts the sign-in together from two places, the ID from the file and the
    // password from the store.
    auto next = MakeConfig();
    EXPECT_EQ(next->LID, "alice");
    EXPECT_EQ(next->GetSavedPassword(), "old-secret");
}

TEST_F(ClientConfigTest, WithoutProtectedStorageOnlyTheIdIsSaved) {
    // Switched off before the configuration is made, because the old password is moved while the
    // file is being read.
    store_->SetAvailable(false);
    WriteClientCfg(OldClientCfgWithPassword("alice", "old-secret"));
    auto config = MakeConfig();
    EXPECT_EQ(config->GetSavedPassword(), "");
    // The result tells that the password could not be filed. The ID changes all the same, so a
    // caller must not take false to mean that nothing was done.
    EXPECT_FALSE(config->SetSavedSignIn("bob", std::string_view("new-secret")));
    EXPECT_EQ(config->LID, "bob");
    ASSERT_TRUE(config->Save());
    // Both passwords contain "secret", so one search covers the old and the new.
    EXPECT_EQ(FilesHolding(home_, "secret"), std::vector<std::string> {});
    EXPECT_EQ(MakeConfig()->LID, "bob");
}

TEST_F(ClientConfigTest, SavedPasswordBelongsToOneIdOnOneServer) {
    auto config = MakeConfig();
    ASSERT_TRUE(config->SetSavedSignIn("alice", std::string_view("pw-a")));
    EXPECT_EQ(config->GetSavedPassword(), "pw-a");

    // Another ID replaces the entry of the one before.
    ASSERT_TRUE(config->SetSavedSignIn("bob", std::string_view("pw-b")));
    EXPECT_EQ(store_->Lookup("127.0.0.1:10101", "alice"), std::nullopt);
    EXPECT_EQ(config->GetSavedPassword(), "pw-b");

    // The placeholder case: the ID is kept, the password stays as filed.
    ASSERT_TRUE(config->SetSavedSignIn("bob", std::nullopt));
    EXPECT_EQ(config->GetSavedPassword(), "pw-b");

    // A password saved for one server is never offered to another.
    config->Server.Host = "other.example";
    // The server is looked at when the password is asked for, not when it was saved, so a changed
    // host hides the entry at once without deleting it.
    EXPECT_EQ(config->GetSavedPassword(), "");
    // The host goes back before the clearing, so that the entry filed under it is the one removed
    // and the count below can reach 0.
    config->Server.Host = "127.0.0.1";

    config->ClearSavedSignIn();
    EXPECT_EQ(config->LID, "");
    EXPECT_EQ(store_->Count(), 0u);
}

TEST_F(ClientConfigTest, NoPasswordReachesAnyFileUnderHome) {
    WriteClientCfg(OldClientCfgWithPassword("alice", "old-secret-1"));
    auto config = MakeConfig();
    ASSERT_TRUE(config->SetSavedSignIn("bob", std::string_view("new-secret-2")));
    ASSERT_TRUE(config->Save());
    // Positions and an address list are saved as well, so that the search covers more than
    // Client.cfg.
    TPositionConfig position;
    ASSERT_TRUE(position.SaveToFile(config->ConfFiles->GetPositionPath()));
    TSavedStrings history;
    history.AddRecent("wqn:\\1\\2");
    ASSERT_TRUE(history.SaveToFile(UserData() + "Conf/Address.lst", 7));

    // Each password is searched for twice, as it was typed and as EncodeString would write it.
    for (const std::string secret : { "old-secret-1", "new-secret-2" }) {
        EXPECT_EQ(FilesHolding(home_, secret), std::vector<std::string> {}) << secret;
        EXPECT_EQ(FilesHolding(home_, EncodeString(secret)), std::vector<std::string> {}) << secret;
    }
    // Shows that the searches did not come up empty merely because no password had been kept.
    EXPECT_EQ(config->GetSavedPassword(), "new-secret-2");
}

TEST_F(ClientConfigTest, PathsOfServerAndSignedInUser) {
    auto config = MakeConfig();
    config->Server.Host = "svr.example";
    const std::string s = UserData() + "svr.example/";
    struct Case {
        std::string path;
        std::string expected;
    };
    // The paths are worked out while the array is filled, so these hold for nobody signed in, even
    // though LoginUser is set further down. GetProjectFolder uses only its second number here. In
    // GetCacheFolder a last argument of 0 gives the folder "P12", made from the first number,
    // while 301 takes its place; 'L' with 44 adds one more folder below, and 'T' with -1 adds
    // none.
    const Case serverCases[] = {
        { config->GetServerFolder(), s },
        { config->GetPrjFolder(), s + "Prj/" },
        { config->GetProjectFolder(99, 5), s + "Prj/5/" },
        { config->GetOpenedTasksFile(12, 5), s + "Prj/5/opened_tasks_12.lst" },
        { config->GetCacheFolder(12, 5, 'T', -1, 0), s + "Prj/5/P12/" },
        { config->GetCacheFolder(12, 5, 'L', 44, 0), s + "Prj/5/P12/44/" },
        { config->GetCacheFolder(12, 5, 'T', -1, 301), s + "Prj/5/301/" },
        { config->GetCacheFolder(12, 5, 'L', 44, 301), s + "Prj/5/301/44/" },
        { config->GetRepoInfoFolder(), s + "Repo_info/" },
        { config->GetUsersFile(), s + "Users.dat" },
        { config->GetGroupsFile(), s + "Groups.dat" },
        { config->GetClassIDFile(), s + "Classid.dat" },
        { config->GetUserFolder(), "" }, // nobody signed in
        { config->GetFiltersListFile(), "" },
    };
    for (const Case& c : serverCases) {
        EXPECT_EQ(c.path, c.expected);
    }

    TMessengerUser alice;
    alice.Number = 7;
    alice.UserID = "alice";
    // Only the address is handed over, so alice has to stay alive for as long as the paths of the
    // user are asked for.
    config->LoginUser = &alice;
    const Case userCases[] = {
        { config->GetUserFolder(), s + "User/alice/" },
        { config->GetMemoFolder(), s + "User/alice/Memo/" },
        { config->GetMemoListFile(), s + "User/alice/Memo.lst" },
        { config->GetAddressListFile(), s + "User/alice/Address.lst" },
        { config->GetFiltersListFile(), s + "User/alice/Filters.lst" },
    };
    for (const Case& c : userCases) {
        EXPECT_EQ(c.path, c.expected);
    }
    // The ID has to match in upper and lower case, and the number as well; one of the two is not
    // enough.
    EXPECT_TRUE(config->IsCurrentUser("alice", 7));
    EXPECT_FALSE(config->IsCurrentUser("Alice", 7));
    EXPECT_FALSE(config->IsCurrentUser("alice", 8));

    // The user is still signed in here, but the user's folder lies below the server's, so it goes
    // away together with the host.
    config->Server.Host = "";
    EXPECT_EQ(config->GetCacheFolder(12, 5, 'L', 44, 0), "") << "no host names no folder";
    EXPECT_EQ(config->GetUserFolder(), "");
}

namespace {

// Numbers count up from 2, so no two fields are alike and none can pass for a flag. The flags are
// set to false because their default is true. The rectangles rely on a braced list being evaluated
// from left to right, which gives Left, Top, Width and Height rising values.
void SetEveryPosition(TPositionConfig& p) {
    int32_t v = 1;
    auto next = [&] { return ++v; };
    p.TaskCateWidth = next();
    p.TaskCateHeight = next();
    p.TaskLogsHeight = next();
    p.TaskLogsList = false;
    p.LogsAttachWidth = next();
    p.LogsAttachList = false;
    p.DetailRect = { next(), next(), next(), next() };
    p.PrjToolRect = { next(), next(), next(), next() };
    p.TreeColumnWidth = next();
    p.MainRect = { next(), next(), next(), next() };
    p.RepoSvrHeight = next();
    p.BuddyVisible = false;
    p.BuddyWidth = next();
    p.MemoVisible = false;
    p.MemoHeight = next();
    for (auto& w : p.LogColumnWidths) {
        w = next();
    }
    for (auto& w : p.PrjColumnWidths) {
        w = next();
    }
    for (auto& w : p.RepoFileColumnWidths) {
        w = next();
    }
    for (auto& w : p.QueueColumnWidths) {
        w = next();
    }
}

// Flattens the fields in file order, flags as 0 or 1, so that one comparison covers them all. A
// new field has to be added here and in SetEveryPosition, or the round trip will pass without
// looking at it.
std::vector<int32_t> Positions(const TPositionConfig& p) {
    std::vector<int32_t> v = { p.TaskCateWidth, p.TaskCateHeight, p.TaskLogsHeight, p.TaskLogsList,
        p.LogsAttachWidth, p.LogsAttachList, p.DetailRect.Left, p.DetailRect.Top,
        p.DetailRect.Width, p.DetailRect.Height, p.PrjToolRect.Left, p.PrjToolRect.Top,
        p.PrjToolRect.Width, p.PrjToolRect.Height, p.TreeColumnWidth, p.MainRect.Left,
        p.MainRect.Top, p.MainRect.Width, p.MainRect.Height, p.RepoSvrHeight, p.BuddyVisible,
        p.BuddyWidth, p.MemoVisible, p.MemoHeight };
    v.insert(v.end(), p.LogColumnWidths.begin(), p.LogColumnWidths.end());
    v.insert(v.end(), p.PrjColumnWidths.begin(), p.PrjColumnWidths.end());
    v.insert(v.end(), p.RepoFileColumnWidths.begin(), p.RepoFileColumnWidths.end());
    v.insert(v.end(), p.QueueColumnWidths.begin(), p.QueueColumnWidths.end());
    return v;
}

} // namespace

TEST(PositionConfig, EveryKeyRoundTripsInFileOrder) {
    TempDir dir;
    TPositionConfig saved;
    SetEveryPosition(saved);
    ASSERT_TRUE(saved.SaveToFile(dir.file("Position.cfg")));

    // The first field takes 21 bytes: one for the type, one for the length, 15 for the name and
    // four for the value.
    const std::string bytes = ReadFileBytes(dir.file("Position.cfg"));
    // TASK_CATE_WIDTH 2 as a named int32 opens the file; the attachment flag is written
    // twice, under LOGS_ATTACH_LIST and TASK_LOGS_ATTACH.
    EXPECT_EQ(Hex(bytes.substr(0, 21)),
        Hex(Bytes("24 0F 54 41 53 4B 5F 43 41 54 45 5F 57 49 44 54 48 02 00 00 00")));
    EXPECT_NE(bytes.find(Bytes("25 10 4C 4F 47 53 5F 41 54 54 41 43 48 5F 4C 49 53 54 00"
                               "25 10 54 41 53 4B 5F 4C 4F 47 53 5F 41 54 54 41 43 48 00")),
        std::string::npos);
    // A four-letter name makes the last field 1 + 1 + 4 + 4 = 10 bytes long. SetEveryPosition has
    // counted up to 41 by the time it gets there.
    EXPECT_EQ(Hex(bytes.substr(bytes.size() - 10)),
        Hex(Bytes("24 04 51 43 57 34") + recbytes::Le32(saved.QueueColumnWidths[4])))
        << "QCW4 last";
    ExpectKeyOrder(bytes,
        { "TASK_CATE_WIDTH", "TASK_CATE_HEIGHT", "TASK_LOGS_HEIGHT", "TASK_LOGS_LIST",
            "LOGS_ATTACH_WIDTH", "LOGS_ATTACH_LIST", "TASK_LOGS_ATTACH", "DETAIL_WLEFT",
            "DETAIL_WTOP", "DETAIL_WRIGHT", "DETAIL_WBOTTOM", "PRJ_TOOL_WLEFT", "PRJ_TOOL_WTOP",
            "PRJ_TOOL_WRIGHT", "PRJ_TOOL_WBOTTOM", "TREE_COLUMN_WIDTH", "MAIN_WLEFT", "MAIN_WTOP",
            "MAIN_WRIGHT", "MAIN_WBOTTOM", "REPO_SVR_HEIGHT", "BUDDY_VISIBLE", "BUDDY_WIDTH",
            "MEMO_VISIBLE", "MEMO_HEIGHT", "LCW_FILE", "LCW_NO", "LCW_TITLE", "LCW_DATE",
            "LCW_VIEW", "LCW_SIZE", "LCW_USER", "PCW0", "PCW1", "RFW0", "RFW1", "RFW2", "RFW3",
            "RFW4", "RFW5", "QCW0", "QCW1", "QCW2", "QCW3", "QCW4" });

    TPositionConfig loaded;
    loaded.LoadFromFile(dir.file("Position.cfg"));
    EXPECT_EQ(Positions(loaded), Positions(saved));
}

// The defaults of the text-holding sizes become the font's pixels; a size the file holds is
// the person's and stays, and so do the Owner column, the image columns and the rectangles.
TEST(PositionConfig, DefaultsScaleWithTheFontAndSavedSizesStay) {
    const plat::FormScale scale = plat::FormScaleFor(7.5, 14); // 1.25 wide, 14/13 high
    TPositionConfig defaults;
    // With nothing to read, every size counts as a default and is open to scaling.
    TStreamData empty;
    defaults.ReadFromStream(empty);
    // Scaling comes after reading, since it has to know which keys the file held. Widths take the
    // first factor and heights the second, and halves go up: 230 × 1.25 = 287.5 gives 288, while
    // 181 × 14/13 = 194.9 gives 195.
    defaults.ScaleDefaults(scale);
    // Every key in file order, each scaled one worked out by hand from its default.
    EXPECT_EQ(Positions(defaults),
        (std::vector<int32_t> {
            265, // TASK_CATE_WIDTH 212
            195, // TASK_CATE_HEIGHT 181
            215, // TASK_LOGS_HEIGHT 200
            1, // TASK_LOGS_LIST
            288, // LOGS_ATTACH_WIDTH 230
            1, 0, 0, 0, 0, 0, 0, 0, 0, // LOGS_ATTACH_LIST, the DETAIL_ and PRJ_TOOL_ rectangles
            100, // TREE_COLUMN_WIDTH, the Owner column
            0, 0, 0, 0, // MAIN_
            266, // REPO_SVR_HEIGHT 247
            1, // BUDDY_VISIBLE
            125, // BUDDY_WIDTH 100
            1, // MEMO_VISIBLE
            108, // MEMO_HEIGHT 100
            24, 38, 275, 150, 63, 88, 125, // LCW_: the image column, then 30 220 120 50 70 100
            213, 63, // PCW 170 50
            30, 250, 88, 125, 150, 125, // RFW: the image column, then 200 70 100 120 100
            250, 250, 88, 100, 125, // QCW 200 200 70 80 100
        }));

    TStreamData data;
    data.WriteIntegerByName(44, "PCW1");
    data.WriteIntegerByName(90, "BUDDY_WIDTH");
    data.WriteIntegerByName(12, "REPO_SVR_HEIGHT");
    data.WriteBoolByName(false, "MEMO_HEIGHT"); // another type reads as missing
    data.Rewind();
    TPositionConfig p;
    p.ReadFromStream(data);
    p.ScaleDefaults(scale);
    // Whether a size was saved is kept for each column by itself: PCW0 was not in the data and
    // grows from 170 to 213, while PCW1 beside it stays at 44.
    EXPECT_EQ(p.PrjColumnWidths, (std::array<int32_t, 2> { 213, 44 }));
    EXPECT_EQ(p.BuddyWidth, 90);
    EXPECT_EQ(p.RepoSvrHeight, 12);
    EXPECT_EQ(p.MemoHeight, 108);

    // A file written with those sizes reads back as they are.
    TStreamData written;
    // Writing puts out the scaled sizes too, and from then on they count as saved. If they were
    // scaled again, MemoHeight would go from 108 to 116 and on upwards with every start.
    p.WriteToStream(written);
    written.Rewind();
    TPositionConfig again;
    again.ReadFromStream(written);
    again.ScaleDefaults(scale);
    EXPECT_EQ(Positions(again), Positions(p));
}

TEST(PositionConfig, MissingFileGivesTheDefaults) {
    TempDir dir;
    TPositionConfig p;
    // A file that is not there is no error here; the fields come out as the unscaled defaults.
    p.LoadFromFile(dir.file("Position.cfg"));
    EXPECT_EQ(Positions(p),
        (std::vector<int32_t> { 212, 181, 200, 1, 230, 1, 0, 0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 0,
            247, 1, 100, 1, 100, 24, 30, 220, 120, 50, 70, 100, 170, 50, 30, 200, 70, 100, 120, 100,
            200, 200, 70, 80, 100 }));
    EXPECT_FALSE(p.MainRect.IsSaved());
}

// A flipped bit in "Position.cfg" was read, used and saved back as it came: every value of
// each kind that no screen can hold reads as its key's default and is never written.
TEST(PositionConfig, TornValuesReadAndSaveAsTheirDefaults) {
    // The inner function gets at one part of MainRect through a pointer to member, so the four
    // parts need no accessor each.
    const auto mainRect = [](int32_t TSavedRect::*part) {
        return [part](TPositionConfig& p) -> int32_t& { return p.MainRect.*part; };
    };
    // "place" marks a left or top edge, which may be negative on a desktop that reaches left of or
    // above the main screen; a width or height may not. The WRIGHT and WBOTTOM keys hold a width
    // and a height, whatever their names suggest.
    const struct {
        const char* key;
        std::function<int32_t&(TPositionConfig&)> field;
        int32_t def;
        bool place;
    } keys[] = {
        { "MAIN_WLEFT", mainRect(&TSavedRect::Left), 0, true },
        { "MAIN_WTOP", mainRect(&TSavedRect::Top), 0, true },
        { "MAIN_WRIGHT", mainRect(&TSavedRect::Width), 0, false },
        { "MAIN_WBOTTOM", mainRect(&TSavedRect::Height), 0, false },
        { "PRJ_TOOL_WLEFT", [](TPositionConfig& p) -> int32_t& { return p.PrjToolRect.Left; }, 0,
            true },
        { "DETAIL_WBOTTOM", [](TPositionConfig& p) -> int32_t& { return p.DetailRect.Height; }, 0,
            false },
        { "TASK_CATE_WIDTH", [](TPositionConfig& p) -> int32_t& { return p.TaskCateWidth; }, 212,
            false },
        { "BUDDY_WIDTH", [](TPositionConfig& p) -> int32_t& { return p.BuddyWidth; }, 100, false },
        { "LCW_TITLE", [](TPositionConfig& p) -> int32_t& { return p.LogColumnWidths[2]; }, 220,
            false },
        { "QCW4", [](TPositionConfig& p) -> int32_t& { return p.QueueColumnWidths[4]; }, 100,
            false },
    };
    struct Value {
        const char* name;
        int32_t value;
        bool placeKeeps;
        bool sizeKeeps;
    };
    // The limits are those of 16 bits: 32767 stays for both kinds, -2239 stays only for an edge,
    // and -32768 is refused even there. 8389302 is the sane 694 with bit 23 set, 8388608 + 694.
    const Value values[] = {
        { "sane", 694, true, true },
        { "zero", 0, true, true },
        { "the 16-bit end", 32767, true, true },
        { "huge: a flipped bit", 8389302, false, false },
        { "negative", -2239, true, false },
        { "beyond the 16-bit end", -32768, false, false },
        { "the highest int32", INT32_MAX, false, false },
        { "the lowest int32", INT32_MIN, false, false },
    };
    for (const auto& k : keys) {
        for (const Value& v : values) {
            SCOPED_TRACE(std::string(k.key) + " " + v.name);
            TStreamData file;
            file.WriteIntegerByName(v.value, k.key);
            file.Rewind();
            TPositionConfig read;
            read.ReadFromStream(file);
            const bool keeps = k.place ? v.placeKeeps : v.sizeKeeps;
            EXPECT_EQ(k.field(read), keeps ? v.value : k.def);

            // A value put in by hand is written as sanely as one read.
            TPositionConfig written = read;
            k.field(written) = v.value;
            TStreamData saved;
            written.WriteToStream(saved);
            saved.Rewind();
            // 12345 is what the read returns for an absent key. It is none of the expected values,
            // so a key left out of the file cannot pass for one written with its default.
            EXPECT_EQ(saved.ReadIntegerByName(k.key, 12345), keeps ? v.value : k.def);
        }
    }
}

TEST(PositionConfig, DetailDockedWhenTheSavedWindowsTouch) {
    struct Case {
        TSavedRect tree;
        TSavedRect detail;
        bool docked;
    };
    const Case cases[] = {
        { { 10, 20, 300, 500 }, { 310, 20, 400, 500 }, true },
        { { 10, 20, 300, 500 }, { 311, 20, 400, 500 }, false },
        { { 10, 20, 300, 500 }, { 310, 21, 400, 500 }, false },
        { { 10, 20, 300, 500 }, { 310, 20, 400, 501 }, false },
        { { 0x7FFFFFFF, 0, 1, 0 }, { -0x7FFFFFFF - 1, 0, 0, 0 }, false }, // no overflow
    };
    // Docked means that the tree's left edge plus its width is the detail window's left edge, with
    // the same top and height: 10 + 300 = 310. One pixel off in any of these, as with 311, 21 or
    // 501, and it is not docked.
    for (const Case& c : cases) {
        TPositionConfig p;
        p.PrjToolRect = c.tree;
        p.DetailRect = c.detail;
        TStreamData data;
        // Sent through a stream because the flag is worked out on reading, from the two
        // rectangles.
        p.WriteToStream(data);
        data.Rewind();
        TPositionConfig read;
        read.ReadFromStream(data);
        EXPECT_EQ(read.DetailDocked, c.docked) << c.detail.Left << "," << c.detail.Top;
    }
}

TEST(PositionConfig, UnsavedRectangleFallsBackOnlyWhenAllFourAreZero) {
    const TSavedRect mainDefault { 1280 - 406, 100, 386, 694 };
    EXPECT_EQ(TSavedRect {}.Or(mainDefault), mainDefault);
    // A height alone is enough to count as saved; the rectangle is then taken whole, with its
    // zeros, and not filled up from the default.
    const TSavedRect oneSet { 0, 0, 0, 5 };
    EXPECT_EQ(oneSet.Or(mainDefault), oneSet);
    EXPECT_EQ(TPositionConfig::LogColumnKey(0), "LCW_FILE");
    EXPECT_EQ(TPositionConfig::LogColumnKey(6), "LCW_USER");
    // There are seven log columns, so 7 is the first index past the end, and it yields an empty
    // name.
    EXPECT_EQ(TPositionConfig::LogColumnKey(7), "");
}

// A settings file that cannot be written keeps its old bytes, and the values that are lost
// are no longer lost without a word: one log line names the file and the reason.
TEST_F(ConfigHome, ASettingsWriteThatFailsIsLoggedWithTheFileAndTheReason) {
    auto config = MakeConfig();
    TPositionConfig positions;
    TSavedStrings list;
    list.Strings = { "wqn:\\1" };
    struct Case {
        const char* name;
        std::function<bool(const std::string&)> save;
    };
    // The three saves do not take the same arguments, the list wanting a user number as well, so
    // each is wrapped to take just a path.
    const Case cases[] = {
        { "Client.cfg", [&](const std::string& path) { return config->SaveToFile(path); } },
        { "Position.cfg", [&](const std::string& path) { return positions.SaveToFile(path); } },
        { "Address.lst", [&](const std::string& path) { return list.SaveToFile(path, 7); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        TempDir logs;
        // A log folder for each case, so the two lines counted below belong to this case alone.
        OpenLog(logs.path(), "");
        const std::string path = folder.file(c.name);
        ASSERT_TRUE(WriteFileBytes(path, "old"));
        // The write goes through a file beside the target, which a folder now holds.
        ASSERT_TRUE(QDir().mkpath(
            QString::fromStdString(folder.file(std::string(".") + c.name + ".writing"))));
        // The order of the two failing saves matters, as the log lines are matched by position:
        // first the folder in the way, reported as EISDIR, then the missing folder, reported as
        // ENOENT.
        EXPECT_FALSE(c.save(path));
        // Gone from a folder that is not there either.
        EXPECT_FALSE(c.save(folder.file("missing/") + c.name));
        OpenLog("", "");
        // The first save failed before it touched the target, so the old settings are still there
        // to be read.
        EXPECT_EQ(ReadFileBytes(path), "old");
        const std::vector<std::string> lines = nettest::ErrorLines(logs.path());
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_NE(
            lines[0].find("Fail Save " + path + " : " + std::strerror(EISDIR)), std::string::npos)
            << lines[0];
        EXPECT_NE(lines[1].find("Fail Save " + folder.file("missing/") + c.name + " : "
                      + std::strerror(ENOENT)),
            std::string::npos)
            << lines[1];
    }
}

TEST(SavedStrings, AddRecentMovesToTheFrontAndKeepsTwenty) {
    TSavedStrings list;
    list.Strings = { "one", "two", "three", "four", "five", "alpha" };
    // The match ignores case, so "alpha" is taken out and the new spelling goes to the front; the
    // list stays at six entries.
    list.AddRecent("Alpha");
    EXPECT_EQ(list.Strings, (TStringList { "Alpha", "one", "two", "three", "four", "five" }));

    list.Clear();
    // One more than the list holds: adding "entry 21" pushes "entry 1" off the end.
    for (int i = 1; i <= 21; ++i) {
        list.AddRecent("entry " + std::to_string(i));
    }
    ASSERT_EQ(list.Strings.size(), 20u);
    EXPECT_EQ(list.Strings.front(), "entry 21");
    EXPECT_EQ(list.Strings.back(), "entry 2");
}

TEST(SavedStrings, FileBelongsToOneUserNumber) {
    TempDir dir;
    const std::string path = dir.file("Filters.lst");
    // "UNO" 7, "CNT" 2, then "a" and "bc" untagged.
    const std::string fixture = Bytes("24 03 55 4E 4F 07 00 00 00  24 03 43 4E 54 02 00 00 00"
                                      "06 01 61  06 02 62 63");
    TSavedStrings list;
    list.Strings = { "a", "bc" };
    // The owner's number and the count come first, then the strings without names, so a reader can
    // turn the file down before it reaches any entry.
    ASSERT_TRUE(list.SaveToFile(path, 7));
    EXPECT_EQ(Hex(ReadFileBytes(path)), Hex(fixture));

    TSavedStrings loaded;
    loaded.LoadFromFile(path, 7);
    EXPECT_EQ(loaded.Strings, (TStringList { "a", "bc" }));
    // The list still holds "a" and "bc" from the load before, so this also shows that a file of
    // another user empties it.
    loaded.LoadFromFile(path, 8);
    EXPECT_TRUE(loaded.Strings.empty()) << "another user's list";
    ASSERT_TRUE(loaded.SaveToFile(path, 8));
    // The first 9 bytes are the whole UNO field, 1 + 1 + 3 + 4. Saving as user 8 takes the file
    // over and does not keep the old owner.
    EXPECT_EQ(Hex(ReadFileBytes(path).substr(0, 9)), Hex(Bytes("24 03 55 4E 4F 08 00 00 00")));

    // A missing file, unlike one of another user, leaves the list as it was.
    TSavedStrings kept;
    kept.Strings = { "kept" };
    kept.LoadFromFile(dir.file("missing.lst"), 7);
    EXPECT_EQ(kept.Strings, (TStringList { "kept" }));

    // A damaged count ends at the record's end and at a field of another kind; as a file,
    // such a list is torn and counts as none.
    const std::string damaged = recbytes::Int(7, "UNO") + recbytes::Int(0x7FFFFFFF, "CNT")
        + recbytes::Str("x") + recbytes::Int(5) + recbytes::Str("y");
    TStreamData record;
    record.Stream().SetBytes(damaged);
    // The result is false, but "x" stays, as it was read before the integer 5 ended the list; "y"
    // behind it is not reached. Whoever calls this directly has to look at the result, since the
    // list alone does not show the damage.
    EXPECT_FALSE(loaded.ReadFromStream(record, 7));
    EXPECT_EQ(loaded.Strings, (TStringList { "x" }));
    ASSERT_TRUE(WriteFileBytes(path, damaged));
    // The same bytes read as a file give nothing at all, not even the "x" still held from the read
    // above.
    loaded.LoadFromFile(path, 7);
    EXPECT_TRUE(loaded.Strings.empty());
}

TEST(GuiSavedStrings, ComboBoxRoundTripLeavesOutWhatTheCodePageCannotHold) {
    TSavedStrings list;
    // The strings are kept as bytes of the code page, where E9 is one letter; the combo box holds
    // the same letter as Unicode.
    list.Strings = { "caf\xE9", "plain" };
    QComboBox combo;
    combo.addItem("stale");
    // Filling replaces the items, so "stale" is gone and the count is 2, not 3.
    list.FillComboBox(combo);
    ASSERT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.itemText(0), QString::fromUtf8("caf\u00e9"));

    // These characters have no form in the code page. The entry is left out as a whole, and the
    // ones before it keep their order and bytes.
    combo.addItem(QString::fromUtf8("\u65e5\u672c"));
    list.LoadFromComboBox(combo);
    EXPECT_EQ(list.Strings, (TStringList { "caf\xE9", "plain" }));
}
