/*
 * Checks where the program keeps its files and how it reads and writes the small ones among them.
 * TConfFiles takes the program folder, reads USER_DATA from Conf/Config.ini when constructed,
 * settles on a user-data folder and derives the other paths from these two roots. The fixture
 * redirects the home and XDG folders into a temporary directory, so an environment change or a new
 * Config.ini has to come before the object that should see it. The last tests cover the INI
 * reader, the server history and host:port parsing, which work without a TConfFiles.
 */
#include "foundation/srcConfFile.h"

#include "foundation/Unit_FileDir.h"
#include "foundation/Unit_Strm.h"
#include "platform/core/SafePathComponent.h"
#include "platform/ui/CustomColors.h"
#include "tests/support/TestSupport.h"

#include <QColorDialog>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>

using testsupport::Bytes;
using testsupport::ReadFileBytes;
using testsupport::ScopedEnv;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

// Sends the user's folders into a temporary directory, so that the tests do not touch the real
// ones. The order of the members matters: tmp is declared first because the environment members
// call tmp.file while being constructed, and it is destroyed last, after they are gone.
class ConfFilesTest : public ::testing::Test {
protected:
    std::string Prog() const { return tmp.file("prog"); }
    std::string Data() const { return tmp.file("data") + "/Vantorelle/"; }
    // ASSERT macros need a void function, and a failure here ends this helper but not the test
    // that called it.
    void WriteIni(const std::string& text) {
        ASSERT_TRUE(ForceFolders(Prog() + "/Conf"));
        ASSERT_TRUE(WriteFileBytes(Prog() + "/Conf/Config.ini", text));
    }

    TempDir tmp;
    ScopedEnv home { "HOME", tmp.file("home") };
    ScopedEnv dataHome { "XDG_DATA_HOME", tmp.file("data") };
    ScopedEnv configHome { "XDG_CONFIG_HOME", tmp.file("config") };
};

} // namespace

TEST_F(ConfFilesTest, FirstStartWritesConfigIni) {
    // Constructing the object is what writes Config.ini, as the program folder has none yet. The
    // second object further down reads that file, and expands the variable anew under the changed
    // environment.
    const TConfFiles conf(Prog());
    EXPECT_EQ(conf.UserDataDir(), Data());
    EXPECT_EQ(
        ReadFileBytes(Prog() + "/Conf/Config.ini"), "[PATH]\nUSER_DATA=%APPDATA%/Vantorelle/\n");
    // The file names the variable, not this user's folder.
    ScopedEnv otherUser("XDG_DATA_HOME", tmp.file("other"));
    EXPECT_EQ(TConfFiles(Prog()).UserDataDir(), tmp.file("other") + "/Vantorelle/");
}

TEST_F(ConfFilesTest, UserDataFolderFromConfigIni) {
    const struct {
        std::string ini;
        std::string folder;
    } cases[] = {
        { "[PATH]\nUSER_DATA=/custom/dir\n", "/custom/dir/" },
        { "[path]\r\n user_data = %APPDATA%\\Other\\ \r\n", tmp.file("data") + "/Other/" },
        { "[OTHER]\nUSER_DATA=/wrong/\n[PATH]\n; comment\nUSER_DATA=/right/\n", "/right/" },
        { "[PATH]\nUSER_DATA=\n", Data() }, // empty: the default
        { "[PATH]\nUSER_DATA=relative/dir\n", Data() }, // would depend on the start folder
        { "[PATH]\n", Data() },
        { "", Data() },
    };
    for (const auto& c : cases) {
        WriteIni(c.ini);
        EXPECT_EQ(TConfFiles(Prog()).UserDataDir(), c.folder) << c.ini;
        EXPECT_EQ(ReadFileBytes(Prog() + "/Conf/Config.ini"), c.ini); // read, never rewritten
    }
}

// Every USER_DATA the run does not use as written is told of once, naming the setting and
// the folder used instead: the default for a value that cannot be a folder, a temporary folder
// of the run's own for one that nothing can be written to (made where TMPDIR says, usable,
// removed with the last copy of the object).
TEST_F(ConfFilesTest, EveryUserDataNotUsedAsWrittenNamesTheFolderUsedInstead) {
    ASSERT_TRUE(WriteFileBytes(tmp.file("plain"), "a file in the way"));
    ASSERT_TRUE(ForceFolders(tmp.file("fine")));
    ASSERT_TRUE(ForceFolders(tmp.file("run")));
    ScopedEnv runTemp("TMPDIR", tmp.file("run"));
    const std::string setting = "USER_DATA of " + Prog() + "/Conf/Config.ini";
    const std::string relative(4000, 'x');
    std::string huge = "/";
    // Starting from 1 byte and adding 6 at a time, the loop stops at 40003 bytes. The message
    // quotes that size, the one before expansion.
    while (huge.size() < 40'000) {
        huge += "%HOME%"; // ten times as long once expanded
    }
    // The name of the run's own folder is not known in advance, so this text stops just before it
    // and the loop appends the folder really used. The default folder is known, so defaultFolder
    // can include it.
    const auto runFolder = [&](const std::string& why) {
        return why + "This run uses a temporary folder of its own instead, removed at its end:\n";
    };
    const auto defaultFolder = [&](const std::string& why) {
        return why + "This run uses the default folder instead:\n" + Data();
    };
    // Long values are quoted by their first 64 bytes and their full size. The first row gives "/"
    // and 63 x's with 4002 bytes, because the folder has gained its final slash by then (1 + 4000
    // + 1); the relative value is quoted as written, with 4000.
    const struct {
        const char* name;
        std::string value;
        std::string box; // the box up to the folder used; empty: used as written
        bool ownFolder; // the run's own folder, named after the box's text
        const char* dataHome = nullptr; // XDG_DATA_HOME instead of the test's
    } cases[] = {
        { "4,000 bytes in one name", "/" + std::string(4000, 'x'),
            runFolder(setting + " names a folder that cannot be used (File name too long):\n/"
                + std::string(63, 'x') + "... (4002 bytes)\n"),
            true },
        { "a file in the way", tmp.file("plain"),
            runFolder(setting + " names a folder that cannot be used (Not a directory):\n"
                + tmp.file("plain") + "/\n"),
            true },
        { "below a file", tmp.file("plain") + "/data",
            runFolder(setting + " names a folder that cannot be used (Not a directory):\n"
                + tmp.file("plain") + "/data/\n"),
            true },
        { "4,000 bytes, relative", relative,
            defaultFolder(setting + " is not an absolute folder:\n" + std::string(64, 'x')
                + "... (4000 bytes)\n"),
            false },
        { "relative", "relative/dir",
            defaultFolder(setting + " is not an absolute folder:\nrelative/dir\n"), false },
        { "a Windows drive", "C:\\Data",
            defaultFolder(setting + " is not an absolute folder:\nC:\\Data\n"), false },
        { "empty", "", defaultFolder(setting + " is empty.\n"), false },
        { "too long once expanded", huge,
            defaultFolder(setting + " is too long once its variables are expanded:\n"
                + huge.substr(0, 64) + "... (" + std::to_string(huge.size()) + " bytes)\n"),
            false },
        { "relative, and the default below a file", "relative/dir",
            runFolder(setting + " is not an absolute folder:\nrelative/dir\n"
                + "The default folder cannot be used (Not a directory):\n" + tmp.file("plain")
                + "/Vantorelle/\n"),
            true, "plain" },
        { "usable, made later", tmp.file("fine") + "/new/data", "", false },
        { "usable", tmp.file("fine"), "", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Being local to the loop body, the override ends with its row. The one row that uses it
        // puts the default folder below a plain file, so that the fallback fails as well and the
        // run's own folder is the last resort.
        std::optional<ScopedEnv> dataHomeHere;
        if (c.dataHome) {
            dataHomeHere.emplace("XDG_DATA_HOME", tmp.file(c.dataHome));
        }
        WriteIni("[PATH]\nUSER_DATA=" + c.value + "\n");
        // Held by pointer so that the original can be destroyed below while a copy lives on.
        auto conf = std::make_unique<TConfFiles>(Prog());
        const std::string used = conf->UserDataDir();
        if (c.box.empty()) {
            EXPECT_EQ(conf->UserDataProblem(), "");
            EXPECT_EQ(used, c.value + "/");
            continue;
        }
        if (!c.ownFolder) {
            EXPECT_EQ(conf->UserDataProblem(), c.box);
            EXPECT_EQ(used, Data());
            continue;
        }
        EXPECT_EQ(conf->UserDataProblem(), c.box + used + "\nNothing is saved in this run.");
        // With position 0, rfind tests for a prefix; the rest of the folder's name is left open.
        EXPECT_EQ(used.rfind(tmp.file("run") + "/Vantorelle-", 0), 0u) << used;
        // The run's caches and settings go there, for as long as the run.
        ASSERT_TRUE(ForceFolders(conf->GetUserConfDir()));
        EXPECT_TRUE(WriteFileBytes(conf->GetClientConfigPath(), "kept for the run"));
        // Copies share the temporary folder. It has to outlast both the original, reset next, and
        // a second copy that comes and goes, and it is removed when this copy dies at the end of
        // the row.
        const TConfFiles copy = *conf;
        conf.reset();
        EXPECT_TRUE(std::filesystem::is_directory(copy.UserDataDir()));
        EXPECT_EQ(ReadFileBytes(copy.GetClientConfigPath()), "kept for the run");
        { const TConfFiles last = copy; }
        EXPECT_TRUE(std::filesystem::is_directory(copy.UserDataDir()));
    }
    // Runs after the loop because the last copy of each row is gone by then; a leftover folder
    // from one of the rows would show here.
    EXPECT_TRUE(std::filesystem::is_empty(tmp.file("run"))) << "every run's own folder removed";
}

// The program folder lies below a regular file, so creating it fails whoever runs the test;
// permission bits would not stop root. The failed write of Config.ini costs one line on stderr and
// the default user-data folder is still used.
TEST_F(ConfFilesTest, ReadOnlyProgramFolderDoesNotStopStartUp) {
    ASSERT_TRUE(WriteFileBytes(tmp.file("plain"), ""));
    testing::internal::CaptureStderr();
    std::unique_ptr<TConfFiles> conf;
    EXPECT_NO_THROW(conf = std::make_unique<TConfFiles>(tmp.file("plain/prog")));
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(conf);
    EXPECT_EQ(conf->UserDataDir(), Data());
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("Config.ini"), std::string::npos) << err;
}

// Fixes the layout on disk, since a renamed path would leave a user's existing files behind.
// Installed files hang off the program folder, personal ones off the user-data folder, and caches
// off a folder for each server with one for each user inside it. Received files go below HOME
// instead, and "%UserName%" stays in the dictionary's name unexpanded.
TEST_F(ConfFilesTest, PathLayout) {
    const TConfFiles conf(Prog());
    const std::string P = Prog() + "/";
    const std::string D = Data();
    const std::string S = D + "srv.example/";
    const std::string U = S + "User/ann/";
    const std::pair<std::string, std::string> cases[] = {
        { conf.GetLauncherPath(), P + "Vantorelle" },
        { conf.GetAppConfDir(), P + "Conf/" },
        { conf.GetConfigIniPath(), P + "Conf/Config.ini" },
        { conf.GetVersionFilePath(), P + "Conf/Version.dat" },
        { conf.GetAppColorsPath(), P + "Conf/Colors.lst" },
        { conf.GetAppServersPath(), P + "Conf/Servers.lst" },
        { conf.GetSkinDir(), P + "Skin/" },
        { conf.GetLoginLogoPath(), P + "Skin/Login_Logo.jpg" },
        { conf.GetAlertBackgroundPath(), P + "Skin/AlertBG.bmp" },
        { conf.GetAlertCloseImagePath(), P + "Skin/AlertClose.bmp" },
        { conf.GetSoundDir(), P + "Snd/" },
        { conf.GetMsgSoundPath(), P + "Snd/Receive_Msg.wav" },
        { conf.GetAlarmSoundPath(), P + "Snd/Alarm.wav" },
        { conf.GetAppDictionaryDir(), P + "Dictionaries/" },
        { conf.GetThesaurusPath(), P + "Dictionaries/Lexor.adt" },
        { conf.GetTempDir(), D + "Temp/" },
        { conf.GetLogsDir(), D + "Logs/" },
        { conf.GetUserConfDir(), D + "Conf/" },
        { conf.GetConnectPath(), D + "Conf/Connect.cfg" },
        { conf.GetPositionPath(), D + "Conf/Position.cfg" },
        { conf.GetUserServersPath(), D + "Conf/Servers.lst" },
        { conf.GetUserColorsPath(), D + "Conf/Colors.lst" },
        { conf.GetClientConfigPath(), D + "Conf/Client.cfg" },
        { conf.GetUserDictionaryDir(), D + "Dictionaries/" },
        { conf.GetUserSpellDictPath(), D + "Dictionaries/%UserName%_sp.adl" },
        { conf.GetSpellConfigPath(), D + "Dictionaries/Spell.cfg" },
        { conf.GetMsgLogsDir(), D + "MsgLogs/" },
        { conf.GetServerDir("srv.example"), S },
        { conf.GetProjectCacheDir("srv.example"), S + "Prj/" },
        { conf.GetRepoInfoDir("srv.example"), S + "Repo_info/" },
        { conf.GetUsersCachePath("srv.example"), S + "Users.dat" },
        { conf.GetGroupsCachePath("srv.example"), S + "Groups.dat" },
        { conf.GetClassIdCachePath("srv.example"), S + "Classid.dat" },
        { conf.GetUserDir("srv.example", "ann"), U },
        { conf.GetMemoListPath("srv.example", "ann"), U + "Memo.lst" },
        { conf.GetAddressListPath("srv.example", "ann"), U + "Address.lst" },
        { conf.GetFiltersListPath("srv.example", "ann"), U + "Filters.lst" },
        { conf.GetMemoDir("srv.example", "ann"), U + "Memo/" },
        { conf.GetReceivedFilesDir(), tmp.file("home") + "/Documents/My Received Files/" },
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(path, expected);
    }
}

// Host and user ID each become one folder name, so separators and NUL are percent-encoded:
// "a/../b" turns into "a%2F..%2Fb". Dots stay as they are beside other characters but are encoded
// when the name is just "." or "..", which the file system would otherwise take as a step.
TEST_F(ConfFilesTest, HostsAndUserIdsStayInsideTheUserDataFolder) {
    const TConfFiles conf(Prog());
    const struct {
        std::string host;
        std::string user;
        std::string userDir;
    } cases[] = {
        { "../../x", "a/../b", Data() + "..%2F..%2Fx/User/a%2F..%2Fb/" },
        { "..", "..", Data() + "%2E%2E/User/%2E%2E/" },
        { ".", "/etc", Data() + "%2E/User/%2Fetc/" },
        { "a\\..\\..", std::string("x\0y", 3), Data() + "a%5C..%5C../User/x%00y/" },
        { "h", "Jos\xE9", Data() + "h/User/Jos\xC3\xA9/" }, // the code page's text, in UTF-8
    };
    for (const auto& c : cases) {
        const std::string dir = conf.GetUserDir(c.host, c.user);
        EXPECT_EQ(dir, c.userDir);
        EXPECT_TRUE(plat::IsPathInside(Data(), conf.GetMemoListPath(c.host, c.user))) << dir;
        EXPECT_TRUE(ForceFolders(dir)) << dir;
    }
    // Taken literally, "../../x" would climb from data/Vantorelle/ to this very folder.
    EXPECT_FALSE(FolderExists(tmp.file("x")));
    EXPECT_FALSE(FolderExists(tmp.file("data/b")));
    // No folder name at all: no path, rather than a file in the wrong place.
    EXPECT_EQ(conf.GetServerDir(""), "");
    EXPECT_EQ(conf.GetUsersCachePath(""), "");
    EXPECT_EQ(conf.GetAddressListPath("h", ""), "");
    // Common Linux file systems take 255 bytes in a name. The ID of 300 is refused and not
    // shortened, as shortening could give two users the same folder.
    EXPECT_EQ(conf.GetUserDir("h", std::string(300, 'u')), "");
}

TEST_F(ConfFilesTest, ConnectInfo) {
    const TConfFiles conf(Prog());
    TSvrInfo server { "left", 1 };
    // No Connect.cfg exists yet, and the defaults replace what the caller had in the structure
    // instead of leaving it.
    conf.LoadConnectInfo(server);
    EXPECT_EQ(server.Host, "127.0.0.1");
    EXPECT_EQ(server.Port, 10101);

    ASSERT_TRUE(conf.SaveConnectInfo("srv", 1234));
    // Two named values, a string and an integer, with the port as four little-endian bytes: 1234
    // is 0x04D2, hence D2 04 00 00.
    EXPECT_EQ(ReadFileBytes(conf.GetConnectPath()),
        Bytes("26 05 43 5F 53 56 52 03 73 72 76  24 06 43 5F 50 4F 52 54 D2 04 00 00"));
    conf.LoadConnectInfo(server);
    EXPECT_EQ(server.Host, "srv");
    EXPECT_EQ(server.Port, 1234);

    // Only "C_SVR": the port reads as 0, as the launcher has always done.
    ASSERT_TRUE(WriteFileBytes(conf.GetConnectPath(), Bytes("26 05 43 5F 53 56 52 03 61 62 63")));
    conf.LoadConnectInfo(server);
    EXPECT_EQ(server.Host, "abc");
    EXPECT_EQ(server.Port, 0);
}

TEST_F(ConfFilesTest, Version) {
    const TConfFiles conf(Prog());
    // The built-in version stands in for a missing file only. A file that is present but holds
    // another kind of string gives an empty version, as the last check shows.
    EXPECT_EQ(conf.GetVersion(), "v0.9.44l");
    TStreamData record;
    record.WriteEncString("v1.2.3");
    ASSERT_TRUE(record.SaveToFile(conf.GetVersionFilePath()));
    EXPECT_EQ(conf.GetVersion(), "v1.2.3");
    ASSERT_TRUE(
        WriteFileBytes(conf.GetVersionFilePath(), Bytes("06 03 31 2E 30"))); // a ShortString
    EXPECT_EQ(conf.GetVersion(), "");
}

TEST_F(ConfFilesTest, CustomColours) {
    const TConfFiles conf(Prog());
    // Has to come before the hooks are installed: until then the colours cannot be reached, and a
    // failed save must not leave a file behind.
    EXPECT_FALSE(conf.SaveCustomColors()); // no dialog to take them from
    EXPECT_FALSE(std::filesystem::exists(conf.GetUserColorsPath()));
    SetCustomColorHooks(
        { &plat::CustomColorCount, &plat::CustomColorName, &plat::SetCustomColorName });
    EXPECT_FALSE(conf.LoadCustomColors());
    // Slots 0 and 15 are the two ends of the dialog's default 16 custom colours, so a loop that is
    // off by one shows up.
    QColorDialog::setCustomColor(0, QColor(0x12, 0x34, 0x56));
    QColorDialog::setCustomColor(15, Qt::red);
    ASSERT_TRUE(conf.SaveCustomColors());
    // The dialog's colours are static and would still hold the saved values; overwriting them
    // makes sure that the load brings them back.
    QColorDialog::setCustomColor(0, Qt::black);
    QColorDialog::setCustomColor(15, Qt::black);
    EXPECT_TRUE(conf.LoadCustomColors());
    EXPECT_EQ(QColorDialog::customColor(0), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(QColorDialog::customColor(15), QColor(Qt::red));

    // Without the user's file, the installation's.
    ASSERT_EQ(unlink(conf.GetUserColorsPath().c_str()), 0);
    ASSERT_TRUE(ForceFolders(conf.GetAppConfDir()));
    // Each line belongs to the slot at its position, so the first sets slot 0 and the second is
    // meant for slot 1.
    ASSERT_TRUE(WriteFileBytes(conf.GetAppColorsPath(), "#00ff00\nnot a colour\n"));
    QColorDialog::setCustomColor(1, Qt::blue);
    EXPECT_TRUE(conf.LoadCustomColors());
    EXPECT_EQ(QColorDialog::customColor(0), QColor(Qt::green));
    EXPECT_EQ(QColorDialog::customColor(1), QColor(Qt::blue)); // a bad line changes nothing

    // A user-data folder below a file: they are kept in the run's own folder.
    ASSERT_TRUE(WriteFileBytes(tmp.file("plain"), ""));
    WriteIni("[PATH]\nUSER_DATA=" + tmp.file("plain/data") + "\n");
    // A new object is needed, as the folder was settled when conf was constructed.
    const TConfFiles unusable(Prog());
    EXPECT_TRUE(unusable.SaveCustomColors());
    EXPECT_TRUE(std::filesystem::is_regular_file(unusable.GetUserColorsPath()));
    EXPECT_EQ(unusable.GetUserColorsPath().rfind(unusable.UserDataDir(), 0), 0u);
    EXPECT_NE(unusable.UserDataDir(), tmp.file("plain/data/"));
}

// Config.ini as the programs and scripts write it, and as a person may edit it: names are
// matched in any case, values kept as they stand (no quotes taken off, no escapes).
TEST(ReadIniValue, NamesInAnyCaseAndValuesAsTheyStand) {
    testsupport::TempDir dir;
    const std::string path = dir.file("Config.ini");
    // Mixes line endings, spaces around names and values, a quoted value followed by a semicolon,
    // and a commented KEY in front of the section that really has one. That KEY must not be found
    // under UPDATE, neither from the comment nor from the section after it.
    ASSERT_TRUE(WriteFileBytes(path,
        "[PATH]\r\nUSER_DATA=%APPDATA%\\Vantorelle\\\r\n"
        "[UPDATE]\nPUBLIC_KEYS=ab01, cd02\n MAX_PACKAGE_SIZE = 1048576 \nNOTE=\"a b\" ; c\n"
        "; KEY=commented\n[SCRAMBLE]\nKEY=AbCdEf\nSHIFT=-7\nEMPTY=\n"));
    const struct {
        const char* section;
        const char* key;
        std::optional<std::string> value;
    } cases[] = {
        { "PATH", "USER_DATA", "%APPDATA%\\Vantorelle\\" },
        { "path", "User_Data", "%APPDATA%\\Vantorelle\\" },
        { "UPDATE", "PUBLIC_KEYS", "ab01, cd02" },
        { "UPDATE", "MAX_PACKAGE_SIZE", "1048576" },
        { "UPDATE", "NOTE", "\"a b\" ; c" },
        { "SCRAMBLE", "KEY", "AbCdEf" },
        { "SCRAMBLE", "SHIFT", "-7" },
        { "SCRAMBLE", "EMPTY", "" },
        { "SCRAMBLE", "MISSING", std::nullopt },
        { "OTHER", "KEY", std::nullopt },
        { "UPDATE", "KEY", std::nullopt }, // the commented line
    };
    // A key with nothing after the sign gives an empty string, a missing key or section gives
    // nullopt, and callers can tell the two apart.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(ReadIniValue(path, c.section, c.key), c.value);
    }
    // A file that does not exist counts as a missing key and not as an error.
    EXPECT_EQ(ReadIniValue(dir.file("missing.ini"), "PATH", "USER_DATA"), std::nullopt);
}

// Entries are compared without regard to case and an empty one is ignored. After "Host:1" the loop
// adds ten more, h2 to h11, so the eleventh pushes the oldest out.
TEST(ServerHistory, AddKeepsTenNewestFirst) {
    TServerHistory h;
    h.Add("Host:1");
    h.Add("host:1");
    h.Add("");
    EXPECT_EQ(h.Items(), TStringList { "Host:1" });
    for (int k = 2; k <= 11; ++k) {
        h.AddServer("h" + std::to_string(k), 10100 + k);
    }
    ASSERT_EQ(h.Items().size(), 10u);
    EXPECT_EQ(h.Items().front(), "h11:10111");
    EXPECT_EQ(h.Items().back(), "h2:10102");
    h.Add("H5:10105"); // present: keeps its place
    // With h11 at index 0, h5 sits at 11 - 5 = 6, still in its first spelling and not moved to the
    // front.
    EXPECT_EQ(h.Items()[6], "h5:10105");
}

TEST(ServerHistory, LoadMergedAndSave) {
    TempDir tmp;
    std::string twelve;
    for (int k = 1; k <= 12; ++k) {
        twelve += "s" + std::to_string(k) + ":1\n";
    }
    ASSERT_TRUE(WriteFileBytes(tmp.file("user12.lst"), twelve));
    ASSERT_TRUE(WriteFileBytes(tmp.file("user.lst"), "u1:1\r\n\r\nU2:2\r\nu1:1\r\n"));
    ASSERT_TRUE(WriteFileBytes(tmp.file("install.lst"), "u2:2\ni1:3\n"));

    TServerHistory h;
    // The first path is the installation's list, which may be absent. The file is already in
    // newest-first order, so the cut at ten drops s11 and s12 from its end.
    h.LoadMerged(tmp.file("missing"), tmp.file("user12.lst"));
    ASSERT_EQ(h.Items().size(), 10u);
    EXPECT_EQ(h.Items().front(), "s1:1");
    EXPECT_EQ(h.Items().back(), "s10:1");

    // Loading replaces the earlier list. The user's entries come first, without blank lines and
    // repeats, then those of the installation that are new: "u2:2" is dropped because "U2:2" is
    // there, and "i1:3" is added.
    h.LoadMerged(tmp.file("install.lst"), tmp.file("user.lst"));
    EXPECT_EQ(h.Items(), (TStringList { "u1:1", "U2:2", "i1:3" }));

    // Saving creates the folders that are missing. It fails further down, where a plain file
    // stands in the folder's place.
    ASSERT_TRUE(h.SaveToFile(tmp.file("new/folder/Servers.lst")));
    EXPECT_EQ(ReadFileBytes(tmp.file("new/folder/Servers.lst")), "u1:1\nU2:2\ni1:3\n");
    TServerHistory back;
    back.LoadMerged("", tmp.file("new/folder/Servers.lst"));
    EXPECT_EQ(back.Items(), h.Items());

    ASSERT_TRUE(WriteFileBytes(tmp.file("plain"), ""));
    EXPECT_FALSE(h.SaveToFile(tmp.file("plain/Servers.lst")));
}

// A port counts if what follows the first colon is digits alone and at most 65535; otherwise the
// default 10101 is used and the host is kept. So "server:80:90" gives "server" with 10101, while 0
// is taken as given and ":99" leaves the host empty.
TEST(ParseHostPort, HostAndPort) {
    const struct {
        const char* text;
        const char* host;
        int port;
    } cases[] = {
        { "server", "server", 10101 },
        { "server:", "server", 10101 },
        { "server:8080", "server", 8080 },
        { "server:0", "server", 0 },
        { "server:abc", "server", 10101 },
        { "server:80:90", "server", 10101 },
        { "server: 80", "server", 10101 },
        { "server:-1", "server", 10101 },
        { "server:65535", "server", 65535 },
        { "server:65536", "server", 10101 },
        { "server:99999999999", "server", 10101 },
        { ":99", "", 99 },
        { "", "", 10101 },
    };
    for (const auto& c : cases) {
        const TSvrInfo s = ParseHostPort(c.text);
        EXPECT_EQ(s.Host, c.host) << c.text;
        EXPECT_EQ(s.Port, c.port) << c.text;
    }
    // Starts with other values to show that the overload overwrites both fields.
    TSvrInfo out { "old", 1 };
    ParseHostPort("new:2", out);
    EXPECT_EQ(out.Host, "new");
    EXPECT_EQ(out.Port, 2);
}
