#include "platform/core/Autostart.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using testsupport::PathExists;
using testsupport::ReadFileBytes;
using testsupport::ScopedEnv;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

TEST(DesktopExecValue, QuotesAndEscapesTheProgramPath) {
    struct Case {
        std::string program;
        std::optional<std::string> exec; // as it stands in the file
    };
    // Written by hand from the desktop-entry rules: inside the quotes '"', '`', '$' and '\'
    // take a backslash and '%' is doubled; then every backslash of the value is doubled.
    const Case cases[] = {
        { "/opt/v/Vantorelle", R"("/opt/v/Vantorelle")" },
        { "/opt/My Apps/Vantorelle", R"("/opt/My Apps/Vantorelle")" },
        { "/opt/say \"hi\"/V", R"("/opt/say \\"hi\\"/V")" },
        { "/opt/$HOME/V", R"("/opt/\\$HOME/V")" },
        { "/opt/`id`/V", R"("/opt/\\`id\\`/V")" },
        { "/opt/a\\b/V", R"("/opt/a\\\\b/V")" },
        { "/opt/100%/V", R"("/opt/100%%/V")" },
        { "/opt/it's/V", R"("/opt/it's/V")" },
        { "/opt/t\tn\nr\r/V", R"("/opt/t\tn\nr\r/V")" },
        { "/opt/é/V", "\"/opt/é/V\"" },
        { "", std::nullopt },
        { std::string("/opt/\x01/V"), std::nullopt },
        { std::string("/opt/\x7f/V"), std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(plat::DesktopExecValue(c.program), c.exec);
    }
}

class AutostartTest : public ::testing::Test {
protected:
    TempDir tmp_;
    ScopedEnv home_ { "HOME", tmp_.path() };
    ScopedEnv config_ { "XDG_CONFIG_HOME", tmp_.file("cfg") };
    plat::AutostartEntry entry_ { "Vantorelle" };
};

TEST_F(AutostartTest, LivesInTheUsersAutostartFolder) {
    EXPECT_EQ(entry_.Path(), tmp_.file("cfg") + "/autostart/Vantorelle.desktop");
    // Without the variable (or with a relative one) it is ~/.config.
    ScopedEnv relative("XDG_CONFIG_HOME", "cfg");
    EXPECT_EQ(entry_.Path(), tmp_.path() + "/.config/autostart/Vantorelle.desktop");
}

TEST_F(AutostartTest, WritesAnEntryThatStartsTheProgramAndRemovesIt) {
    EXPECT_TRUE(entry_.CanWrite()); // the folders can still be made
    EXPECT_FALSE(entry_.Exists());
    ASSERT_TRUE(entry_.Write("/opt/My Apps/$x/Vantorelle"));
    EXPECT_TRUE(entry_.Exists());
    EXPECT_EQ(ReadFileBytes(entry_.Path()),
        "[Desktop Entry]\nType=Application\nName=Vantorelle\n"
        "Exec=\"/opt/My Apps/\\\\$x/Vantorelle\"\n");
    EXPECT_TRUE(entry_.Remove());
    EXPECT_FALSE(entry_.Exists());
    EXPECT_TRUE(entry_.Remove()); // nothing left to remove
}

TEST_F(AutostartTest, APathThatCannotHoldTheFolderCannotBeWritten) {
    // A file stands where a folder would have to be made; root cannot get past that either.
    ASSERT_TRUE(WriteFileBytes(tmp_.file("cfg"), "not a folder"));
    EXPECT_FALSE(entry_.CanWrite());
    EXPECT_FALSE(entry_.Write("/opt/v/Vantorelle"));
    EXPECT_FALSE(entry_.Exists());
}

TEST_F(AutostartTest, AProgramPathAnEntryCannotHoldWritesNothing) {
    EXPECT_FALSE(entry_.Write(std::string("/opt/\x02/V")));
    EXPECT_FALSE(PathExists(entry_.Path()));
}

} // namespace
