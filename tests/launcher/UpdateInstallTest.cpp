// Checking and installing update packages: what installs, what is refused with the program
// folder left exactly as it was, cancel, an interrupted swap, the lock.
#include "launcher/UpdateInstall.h"
#include "foundation/srcConfFile.h"
#include "tests/launcher/PackageFixture.h"
#include "tests/support/TestSupport.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace launchertest;
namespace fs = std::filesystem;

namespace {

class UpdateInstall : public ::testing::Test {
protected:
    void SetUp() override {
        prog_ = tmp_.path() + "/prog/";
        outside_ = tmp_.path() + "/outside/";
        fs::create_directories(outside_);
        package_.Key = MakeUpdateKeyPair();
        keys_ = { PublicKeyOf(package_.Key) };
        WriteFile(prog_ + "Conf/Config.ini",
            "[PATH]\nUSER_DATA=" + tmp_.path()
                + "/data/\n[UPDATE]\nPUBLIC_KEYS=" + package_.Key.PublicHex + "\n");
        TConfFiles(prog_).SaveVersion("v1.0.0");
        WriteFile(prog_ + "Quov", "old client", 0755);
        WriteFile(prog_ + "Skin/Login_Logo.jpg", "old logo");
        package_.Files = { { "Quov", "new client", 0755 },
            { "Skin/Login_Logo.jpg", std::string(100000, 'L'), 0644 },
            { "Dictionaries/en/en_US.dic", "words", 0644 } };
    }

    struct Outcome {
        bool checked = false;
        TInstallResult result = TInstallResult::Failed;
        std::string problem;
    };

    Outcome checkAndInstall(const std::string& zip, const std::vector<TPublicKey>& keys,
        const std::string& version, const TInstallProgress& progress = {},
        const TSwapHook& afterSwap = {}) {
        Outcome o;
        const int fd = DescriptorOf(zip);
        const TPackageCheck check = CheckUpdatePackage(fd, keys, version);
        o.checked = check.Ok;
        o.problem = check.Problem;
        if (check.Ok) {
            o.result = InstallUpdatePackage(check, prog_, cancel_, progress, o.problem, afterSwap);
        }
        ::close(fd);
        return o;
    }
    Outcome installGood(const TInstallProgress& progress = {}, const TSwapHook& afterSwap = {}) {
        return checkAndInstall(
            BuildZip(package_.Members()), keys_, package_.Version, progress, afterSwap);
    }
    void expectNewFiles() {
        EXPECT_EQ(ReadFile(prog_ + "Quov"), "new client");
        EXPECT_EQ(ModeOf(prog_ + "Quov"), 0755);
        EXPECT_EQ(ReadFile(prog_ + "Skin/Login_Logo.jpg"), std::string(100000, 'L'));
        EXPECT_EQ(ModeOf(prog_ + "Skin/Login_Logo.jpg"), 0644);
        EXPECT_EQ(ReadFile(prog_ + "Dictionaries/en/en_US.dic"), "words");
        EXPECT_EQ(ModeOf(prog_ + "Dictionaries/en"), 0755);
        EXPECT_EQ(TConfFiles(prog_).GetVersion(), package_.Version);
        EXPECT_FALSE(fs::exists(prog_ + JournalName));
        EXPECT_EQ(TreeState(prog_).find(".~vnt"), std::string::npos) << TreeState(prog_);
    }

    testsupport::TempDir tmp_;
    std::string prog_;
    std::string outside_;
    Package package_;
    std::vector<TPublicKey> keys_;
    std::atomic<bool> cancel_ { false };
};

TEST_F(UpdateInstall, GoodPackageInstallsWithItsModesAndVersion) {
    std::vector<std::string> events;
    int64_t bytes = 0;
    const Outcome o
        = installGood([&](TZipProgressKind kind, const std::string& name, int64_t size) {
              if (kind == TZipProgressKind::ProgressUpdate) {
                  bytes += size;
              } else {
                  events.push_back((kind == TZipProgressKind::NewFile ? "new " : "total ") + name
                      + " " + std::to_string(size));
              }
          });
    ASSERT_TRUE(o.checked) << o.problem;
    ASSERT_EQ(o.result, TInstallResult::Done) << o.problem;
    expectNewFiles();
    EXPECT_EQ(events,
        (std::vector<std::string> { "total  100015", "new Quov 10",
            "new Skin/Login_Logo.jpg 100000", "new Dictionaries/en/en_US.dic 5" }));
    EXPECT_EQ(bytes, 100015);
}

TEST_F(UpdateInstall, PublisherCommandPackageInstalls) {
    const std::string source = tmp_.path() + "/release/";
    for (const PackageFile& f : package_.Files) {
        WriteFile(source + f.Path, f.Data, f.Mode);
    }
    std::vector<TPackageSource> sources;
    std::string problem;
    ASSERT_TRUE(CollectPackageSources(source, sources, problem)) << problem;
    const std::string zip = tmp_.path() + "/package.zip";
    ASSERT_TRUE(WriteUpdatePackage(zip, package_.Version, sources, package_.Key.Secret, problem))
        << problem;
    const Outcome o = checkAndInstall(ReadFile(zip), keys_, package_.Version);
    ASSERT_TRUE(o.checked) << o.problem;
    ASSERT_EQ(o.result, TInstallResult::Done) << o.problem;
    expectNewFiles();

    // A link among the release files is refused before any package is written.
    fs::create_symlink("/etc/passwd", source + "passwd");
    EXPECT_FALSE(CollectPackageSources(source, sources, problem));
}

TEST_F(UpdateInstall, RefusedPackagesLeaveTheProgramFolderAsItWas) {
    using Members = std::vector<ZipMember>;
    const TUpdateKeyPair otherKey = MakeUpdateKeyPair();
    auto withFile = [](std::string path) {
        return [path](Package& p) { p.Files.push_back({ path, "x", 0644 }); };
    };
    auto resign = [](Package& p, Members& m, const std::string& text) {
        m[0].Data = text;
        m[1].Data = SignManifest(text, p.Key.Secret);
    };
    const struct {
        const char* name;
        std::function<void(Package&)> package; // before the members are made
        std::function<void(Package&, Members&)> members; // after
        std::function<void(const std::string& prog, const std::string& outside)> folder;
        bool noKey;
        const char* version; // what the server named; null: the package's
        bool refusedByCheck;
    } cases[] = {
        { "changed member", {}, [](Package&, Members& m) { m[2].Data[0] ^= 1; }, {}, false, nullptr,
            true },
        { "another key", {},
            [&](Package&, Members& m) { m[1].Data = SignManifest(m[0].Data, otherKey.Secret); }, {},
            false, nullptr, true },
        { "no key", {}, {}, {}, true, nullptr, true },
        { "missing signature", {}, [](Package&, Members& m) { m.erase(m.begin() + 1); }, {}, false,
            nullptr, true },
        { "damaged signature", {}, [](Package&, Members& m) { m[1].Data[5] ^= 0x40; }, {}, false,
            nullptr, true },
        { "short signature", {}, [](Package&, Members& m) { m[1].Data.pop_back(); }, {}, false,
            nullptr, true },
        { "version not the reply's", {}, {}, {}, false, "v1.0.2", true },
        { "version differing in case", {}, {}, {}, false, "V1.0.1", true },
        { "extra member", {},
            [](Package&, Members& m) {
                m.push_back({ "extra.txt", "x" });
            },
            {}, false, nullptr, true },
        { "missing member", {}, [](Package&, Members& m) { m.pop_back(); }, {}, false, nullptr,
            true },
        { "doubled member", {}, [](Package&, Members& m) { m.push_back(m[2]); }, {}, false, nullptr,
            true },
        { "../x", withFile("../x"), {}, {}, false, nullptr, true },
        { "/x", withFile("/x"), {}, {}, false, nullptr, true },
        { "a\\b", withFile("a\\b"), {}, {}, false, nullptr, true },
        { "C:x", withFile("C:x"), {}, {}, false, nullptr, true },
        { "control character", withFile("Skin/a\x07.jpg"), {}, {}, false, nullptr, true },
        { "256-byte component", withFile("Skin/" + std::string(256, 'n')), {}, {}, false, nullptr,
            true },
        { "Conf/Config.ini", withFile("Conf/Config.ini"), {}, {}, false, nullptr, true },
        { "link member", {}, [](Package&, Members& m) { m[2].UnixMode = S_IFLNK | 0777; }, {},
            false, nullptr, true },
        { "device member", {}, [](Package&, Members& m) { m[2].UnixMode = S_IFCHR | 0644; }, {},
            false, nullptr, true },
        { "folder member", {},
            [](Package&, Members& m) {
                m.push_back({ "Skin/", "" });
            },
            {}, false, nullptr, true },
        { "encrypted member", {}, [](Package&, Members& m) { m[2].Encrypted = true; }, {}, false,
            nullptr, true },
        { "mode 4755", {},
            [&](Package& p, Members& m) {
                std::string text = m[0].Data;
                text.replace(text.find("\t755\t"), 5, "\t4755\t");
                resign(p, m, text);
            },
            {}, false, nullptr, true },
        { "member inflating past its size",
            [](Package& p) { p.Files[1].Data = std::string(99990, 'L'); },
            [](Package&, Members& m) {
                m[3].Data = std::string(100000, 'L');
                m[3].DeclaredSize = 99990;
            },
            {}, false, nullptr, true },
        { "not a zip", {}, [](Package&, Members& m) { m.clear(); }, {}, false, nullptr, true },
        { "a link to a folder already in place", {}, {},
            [](const std::string& prog, const std::string& outside) {
                fs::remove_all(prog + "Skin");
                fs::create_symlink(outside, prog + "Skin");
            },
            false, nullptr, false },
        { "a link to a file already in place", {}, {},
            [](const std::string& prog, const std::string& outside) {
                WriteFile(outside + "target", "keep me");
                fs::remove(prog + "Quov");
                fs::create_symlink(outside + "target", prog + "Quov");
            },
            false, nullptr, false },
        { "a folder where a file goes", {}, {},
            [](const std::string& prog, const std::string&) {
                fs::remove(prog + "Quov");
                fs::create_directories(prog + "Quov/inner");
            },
            false, nullptr, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(tmp_.path() + "/case");
        const std::string caseProg = tmp_.path() + "/case/prog/";
        const std::string caseOutside = tmp_.path() + "/case/outside/";
        fs::create_directories(tmp_.path() + "/case");
        fs::copy(prog_, caseProg, fs::copy_options::recursive);
        fs::create_directories(caseOutside);
        WriteFile(caseOutside + "keep", "outside");
        if (c.folder) {
            c.folder(caseProg, caseOutside);
        }
        Package p = package_;
        if (c.package) {
            c.package(p);
        }
        Members m = p.Members();
        if (c.members) {
            c.members(p, m);
        }
        const std::string zip = m.empty() ? std::string("PK\x03\x04 not really") : BuildZip(m);
        const std::string before = TreeState(tmp_.path() + "/case");
        const std::string saved = prog_;
        prog_ = caseProg;
        const Outcome o = checkAndInstall(zip, c.noKey ? std::vector<TPublicKey>() : keys_,
            c.version != nullptr ? c.version : p.Version);
        prog_ = saved;
        EXPECT_NE(o.result, TInstallResult::Done);
        EXPECT_EQ(o.checked, !c.refusedByCheck) << o.problem;
        EXPECT_FALSE(o.problem.empty());
        EXPECT_EQ(TreeState(tmp_.path() + "/case"), before);
    }
}

TEST_F(UpdateInstall, PackageChangedAfterTheCheckInstallsTheCheckedBytes) {
    // Another package of the same key, layout and sizes written over the checked one: what
    // is installed is what was checked, member for member, whether linked or copied.
    Package other = package_;
    for (PackageFile& f : other.Files) {
        f.Data.assign(f.Data.size(), 'X');
    }
    const int fd = DescriptorOf(BuildZip(package_.Members()));
    const TPackageCheck check = CheckUpdatePackage(fd, keys_, package_.Version);
    ASSERT_TRUE(check.Ok) << check.Problem;
    const std::string swapped = BuildZip(other.Members());
    ASSERT_EQ(::ftruncate(fd, 0), 0);
    ASSERT_EQ(::pwrite(fd, swapped.data(), swapped.size(), 0), ssize_t(swapped.size()));
    std::string problem;
    EXPECT_EQ(InstallUpdatePackage(check, prog_, cancel_, {}, problem), TInstallResult::Done)
        << problem;
    ::close(fd);
    expectNewFiles();
}

TEST_F(UpdateInstall, SecondInstallOfOneCheckGivesEachFolderFilesOfItsOwn) {
    // The check's file of a large member is linked into the first folder; the second gets a
    // copy, or a later change to one program file would change the other folder's too.
    const std::string second = tmp_.path() + "/prog2/";
    fs::copy(prog_, second, fs::copy_options::recursive);
    const int fd = DescriptorOf(BuildZip(package_.Members()));
    const TPackageCheck check = CheckUpdatePackage(fd, keys_, package_.Version);
    ASSERT_TRUE(check.Ok) << check.Problem;
    std::string problem;
    for (const std::string& folder : { prog_, second }) {
        ASSERT_EQ(InstallUpdatePackage(check, folder, cancel_, {}, problem), TInstallResult::Done)
            << folder << ": " << problem;
    }
    ::close(fd);
    struct stat first {}, other {};
    ASSERT_EQ(::stat((prog_ + "Skin/Login_Logo.jpg").c_str(), &first), 0);
    ASSERT_EQ(::stat((second + "Skin/Login_Logo.jpg").c_str(), &other), 0);
    EXPECT_NE(first.st_ino, other.st_ino);
    EXPECT_EQ(first.st_nlink, 1u);
    expectNewFiles();
    EXPECT_EQ(ReadFile(second + "Skin/Login_Logo.jpg"), std::string(100000, 'L'));
}

TEST_F(UpdateInstall, CancelWhileStagingKeepsTheOldFiles) {
    const std::string before = TreeState(prog_);
    int files = 0;
    const Outcome o = installGood([&](TZipProgressKind kind, const std::string&, int64_t) {
        if (kind == TZipProgressKind::NewFile && ++files == 2) {
            cancel_.store(true);
        }
    });
    EXPECT_EQ(o.result, TInstallResult::Cancelled);
    EXPECT_EQ(TreeState(prog_), before);
}

TEST_F(UpdateInstall, StopBetweenTwoRenamesIsFinishedAtTheNextStart) {
    const Outcome o = installGood({}, [](size_t swapped) { return swapped < 1; });
    ASSERT_TRUE(o.checked);
    EXPECT_EQ(o.result, TInstallResult::Failed);
    EXPECT_EQ(ReadFile(prog_ + "Quov"), "new client");
    EXPECT_EQ(ReadFile(prog_ + "Skin/Login_Logo.jpg"), "old logo");
    EXPECT_TRUE(fs::exists(prog_ + JournalName));

    EXPECT_TRUE(RecoverPendingUpdate(prog_));
    expectNewFiles();
    EXPECT_FALSE(RecoverPendingUpdate(prog_)) << "nothing left to do";
}

TEST_F(UpdateInstall, StopWhileStagingIsRolledBackAtTheNextStart) {
    const std::string before = TreeState(prog_);
    struct PowerCut { };
    int pieces = 0;
    EXPECT_THROW(installGood([&](TZipProgressKind kind, const std::string&, int64_t) {
        if (kind == TZipProgressKind::ProgressUpdate && ++pieces == 2) {
            throw PowerCut {};
        }
    }),
        PowerCut);
    EXPECT_NE(TreeState(prog_), before) << "staged files and the journal are left";
    EXPECT_TRUE(RecoverPendingUpdate(prog_));
    EXPECT_EQ(TreeState(prog_), before);
}

TEST_F(UpdateInstall, SecondInstallerIsRefusedWhileOneHoldsTheFolder) {
    const int held = ::open(prog_.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const std::string before = TreeState(prog_);
    const Outcome o = installGood();
    EXPECT_EQ(o.result, TInstallResult::Failed);
    EXPECT_EQ(TreeState(prog_), before);
    ::close(held);
    EXPECT_EQ(installGood().result, TInstallResult::Done);
}

TEST_F(UpdateInstall, RunningProgramsFileIsReplaced) {
    fs::copy_file("/bin/sleep", prog_ + "Vantorelle");
    QProcess running;
    running.start(QString::fromStdString(prog_ + "Vantorelle"), { "30" });
    ASSERT_TRUE(running.waitForStarted(testsupport::kHangGuardMs));
    package_.Files.push_back({ "Vantorelle", "new launcher", 0755 });
    const Outcome o = installGood();
    running.kill();
    running.waitForFinished(5000);
    ASSERT_EQ(o.result, TInstallResult::Done) << o.problem;
    EXPECT_EQ(ReadFile(prog_ + "Vantorelle"), "new launcher");
}

} // namespace
