// The publisher's command: what it refuses, with the program's name first, and what it makes.
#include "launcher/PublishCommand.h"
#include "foundation/srcConfFile.h"
#include "tests/launcher/PackageFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace launchertest;
namespace fs = std::filesystem;

namespace {

// The command leaves the position at the end of what it wrote, hence the rewind. The character
// stays an int until it is appended, so that a byte 0xFF is not taken for EOF.
std::string Drain(std::FILE* f) {
    std::rewind(f);
    std::string text;
    for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) {
        text += static_cast<char>(c);
    }
    return text;
}

// Runs the command inside the test process against a temporary folder that each test gets fresh,
// catching its two output streams separately.
class PublishCommand : public ::testing::Test {
protected:
    struct Result {
        int status = -1;
        std::string out;
        std::string err;
    };

    // The key comes from the command's own keygen, so a failure there stops the test before its
    // body. The other files are one good release folder and the inputs the refusals need: an empty
    // folder, a package already in place and a key of the wrong length.
    void SetUp() override {
        key_ = tmp_.file("sk.key");
        ASSERT_EQ(Run({ "keygen", key_ }).status, 0);
        WriteFile(tmp_.file("release/Quov"), "client", 0755);
        fs::create_directories(tmp_.file("empty"));
        WriteFile(tmp_.file("up.zip"), "an older package");
        WriteFile(tmp_.file("short.key"), "too short");
    }

    // Names in braces stand for the fixture's files.
    Result Run(std::vector<std::string> args) {
        // "{sk.key}" becomes the path of sk.key in the temporary folder, whether or not it exists,
        // while "banana", "" and full paths pass through unchanged. The arguments are taken by
        // value, so the caller's table keeps its braces.
        for (std::string& a : args) {
            if (a.size() > 2 && a.front() == '{' && a.back() == '}') {
                a = tmp_.file(a.substr(1, a.size() - 2));
            }
        }
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        Result r;
        r.status = RunPublishCommand(args, out, err);
        r.out = Drain(out);
        r.err = Drain(err);
        std::fclose(out);
        std::fclose(err);
        return r;
    }

    testsupport::TempDir tmp_;
    std::string key_;
};

TEST_F(PublishCommand, RefusesBadInputWithTheProgramsNameFirst) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string err; // after "vantorelle-publish: "
    };
    const std::string noVersion = " is no version (numbers and dots, as 1.2.0 or v1.2.0)\n";
    // Each pack case spoils a single argument of an otherwise good call, so the expected message
    // can only come from that argument. The table is built after SetUp, which lets the messages
    // contain the real temporary paths.
    const Case cases[] = {
        { "a word for a version", { "pack", "{sk.key}", "banana", "{new.zip}", "{release}" },
            "\"banana\"" + noVersion },
        { "an empty version", { "pack", "{sk.key}", "", "{new.zip}", "{release}" },
            "\"\"" + noVersion },
        { "a version without a number after a dot",
            { "pack", "{sk.key}", "1.2.", "{new.zip}", "{release}" }, "\"1.2.\"" + noVersion },
        { "two dots", { "pack", "{sk.key}", "1..2", "{new.zip}", "{release}" },
            "\"1..2\"" + noVersion },
        { "a v alone", { "pack", "{sk.key}", "v", "{new.zip}", "{release}" },
            "\"v\"" + noVersion },
        { "a capital V", { "pack", "{sk.key}", "V1.2", "{new.zip}", "{release}" },
            "\"V1.2\"" + noVersion },
        { "one number alone", { "pack", "{sk.key}", "1", "{new.zip}", "{release}" },
            "\"1\"" + noVersion },
        { "an empty folder", { "pack", "{sk.key}", "1.1.0", "{new.zip}", "{empty}" },
            tmp_.file("empty") + " holds no file to pack\n" },
        { "no folder", { "pack", "{sk.key}", "1.1.0", "{new.zip}", "{missing}" },
            tmp_.file("missing") + " is not a folder\n" },
        { "an existing package", { "pack", "{sk.key}", "1.1.0", "{up.zip}", "{release}" },
            tmp_.file("up.zip") + " already exists: remove it or name a new file\n" },
        { "a key of the wrong size", { "pack", "{short.key}", "1.1.0", "{new.zip}", "{release}" },
            tmp_.file("short.key") + " is no secret key (make one with keygen)\n" },
        { "no key", { "pack", "{none.key}", "1.1.0", "{new.zip}", "{release}" },
            "cannot read the secret key " + tmp_.file("none.key") + ": No such file or directory\n" },
        { "a folder for a key", { "pack", "{empty}", "1.1.0", "{new.zip}", "{release}" },
            "cannot read the secret key " + tmp_.file("empty") + ": Is a directory\n" },
        { "a stamp of a word", { "stamp", "{release}", "banana" }, "\"banana\"" + noVersion },
        { "a stamp into a mistyped folder", { "stamp", "{relase}", "1.1.0" },
            tmp_.file("relase") + " is not a folder\n" },
        { "a key over an existing file", { "keygen", "{sk.key}" },
            tmp_.file("sk.key") + " already exists: remove it or name a new file\n" },
    };
    // The key is generated and differs from run to run, so its bytes are kept here to show that
    // the refused keygen left them alone.
    const std::string keyBefore = ReadFile(key_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "vantorelle-publish: " + c.err);
        EXPECT_EQ(r.out, "");
        // Checked after every case, so a package left behind by one refusal is reported under that
        // case's name and cannot affect the next.
        EXPECT_FALSE(testsupport::PathExists(tmp_.file("new.zip")));
    }
    EXPECT_EQ(ReadFile(key_), keyBefore);
    EXPECT_EQ(ReadFile(tmp_.file("up.zip")), "an older package");
    // A refused stamp must not create the mistyped folder, nor may the one with a bad version
    // leave a Conf entry in the good folder.
    EXPECT_FALSE(testsupport::PathExists(tmp_.file("relase")));
    EXPECT_FALSE(testsupport::PathExists(tmp_.file("release/Conf")));
}

TEST_F(PublishCommand, PacksAVersionOfNumbersAndDots) {
    for (const char* version : { "1.1.0", "v1.1.0", "2.0", "10.0.3.41" }) {
        SCOPED_TRACE(version);
        // Each version gets a zip name of its own, because packing over an existing file is
        // refused.
        const std::string zip = tmp_.file(std::string(version) + ".zip");
        const Result r = Run({ "pack", key_, version, zip, "{release}" });
        EXPECT_EQ(r.status, 0) << r.err;
        // The version is reported as typed, with or without the v, and the single file is the Quov
        // written in SetUp.
        EXPECT_EQ(r.out, zip + ": version " + version + ", 1 file(s)\n");
        EXPECT_TRUE(testsupport::PathExists(zip));
    }
    // A call without arguments ends with 2, which sets it apart from the 1 of a refused input.
    EXPECT_EQ(Run({}).status, 2);
}

TEST_F(PublishCommand, StampsTheVersionOfAProgramFolder) {
    const Result r = Run({ "stamp", "{release}", "v1.2.0" });
    EXPECT_EQ(r.status, 0) << r.err;
    // Read back through the program's own configuration class, so the stamp is proven to be where
    // that class looks for it.
    EXPECT_EQ(TConfFiles(tmp_.file("release")).GetVersion(), "v1.2.0");
}

TEST_F(PublishCommand, AShortKeyWriteSaysSoAndLeavesNoFile) {
    // A file size limit cuts the key short: the write that stops there sets no errno. The
    // limit holds only in a child, whose refusal comes through a pipe.
    const std::string key = tmp_.file("cut.key");
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        // Going over the limit raises SIGXFSZ, whose default action would kill the child before
        // the command could report anything.
        std::signal(SIGXFSZ, SIG_IGN);
        // One byte, as soft and hard limit. It applies to regular files, so the message can still
        // pass through the pipe.
        const rlimit limit { 1, 1 };
        std::FILE* err = ::fdopen(fds[1], "w");
        std::FILE* out = std::fopen("/dev/null", "w");
        // 99 stands for a setup that failed in the child, so it cannot be mistaken for the
        // command's own 1.
        const int status = ::setrlimit(RLIMIT_FSIZE, &limit) == 0 && err && out
            ? RunPublishCommand({ "keygen", key }, out, err)
            : 99;
        // _exit does not flush stdio, so the message must be pushed into the pipe first. Leaving
        // that way also keeps the child from running the test program's exit handlers or printing
        // its buffered output a second time.
        std::fflush(err);
        ::_exit(status);
    }
    ::close(fds[1]);
    std::string err;
    char buffer[256];
    // The loop ends when no write end is open any more, which is why the parent closes its own
    // copy first. Reading before waiting means the child cannot block on a full pipe.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
        err.append(buffer, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // The first byte fits under the limit and the rest of the 64 does not, and the partial file
    // must be gone afterwards.
    EXPECT_EQ(err, "vantorelle-publish: cannot write " + key + ": only 1 of 64 bytes written\n");
    EXPECT_FALSE(testsupport::PathExists(key));
}

} // namespace
