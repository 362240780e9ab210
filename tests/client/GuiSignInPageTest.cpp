/*
 * Checks what the socket client tells the sign-in view while the page or the progress text is
 * shown. The fixture joins a TSockClientMain to a recording view, a stub main window and a
 * configuration whose secrets stay in memory. A test changes the configuration or calls the
 * client, then reads the values that PageView kept from the last call.
 */
#include "client/session/MessengerTreeView.h"
#include "client/session/srcClientConfig.h"
#include "client/session/srcMainSocket.h"
#include "foundation/srcConfFile.h"
#include "platform/core/SecretStore.h"
#include "tests/client/SubsystemStubs.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTreeWidget>

namespace {

// Keeps the arguments of the calls that the tests compare and drops the rest. A later call
// overwrites the earlier one, so a check has to follow the step it is about.
struct PageView : TSignInView {
    void ShowSignInInput(bool a, bool s, const std::string& i, const std::string& p) override {
        autoLogin = a;
        savePW = s;
        id = i;
        password = p;
    }
    void ShowSignInProgressPage() override { progress = true; }
    void SetSignInStatusText(const std::string& text) override { status = text; }
    void SetSignInProgress(int64_t, int64_t) override { }
    void SetCaption(const std::string& text) override { caption = text; }
    void SetMainTimerInterval(int) override { }
    void ShowSignInError(const std::string&, const std::string&) override { }
    void ShowSignedIn(bool) override { }
    void ClickSignIn() override { }
    bool autoLogin = false;
    bool savePW = false;
    bool progress = false;
    std::string id, password, status, caption;
};

struct NoLoadsMainWindow : StubSessionMainWindow {
    NoLoadsMainWindow() { loads = false; }
};

class GuiSignInPageTest : public ::testing::Test {
protected:
    // Members are built in the order of their declaration, not of this list. The directory has to
    // exist before its path goes into XDG_DATA_HOME, and the variable has to be set before
    // TConfFiles is created. The client takes the other members, so it is declared last and
    // destroyed first.
    GuiSignInPageTest()
        : dataHome_("XDG_DATA_HOME", home_.path())
        , config_(std::make_unique<TConfFiles>(), secrets_)
        , users_(tree_)
        , client_("127.0.0.1", 1, view_, mainWindow_, config_, users_, nullptr) { }
    testsupport::TempDir home_;
    testsupport::ScopedEnv dataHome_;
    PageView view_;
    NoLoadsMainWindow mainWindow_;
    std::shared_ptr<plat::MemorySecretStore> secrets_ = std::make_shared<plat::MemorySecretStore>();
    TClientConfig config_;
    QTreeWidget tree_;
    TMessengerTree users_;
    TSockClientMain client_;
};

TEST_F(GuiSignInPageTest, StatusTextCountsDotsOneToThreeThenNone) {
    client_.ShowSignInProgress();
    EXPECT_TRUE(view_.progress);
    const char* expected[] = { "Logging in now, please wait.", "Logging in now, please wait..",
        "Logging in now, please wait...", "Logging in now, please wait",
        "Logging in now, please wait." };
    EXPECT_EQ(view_.status, expected[0]);
    // The dots repeat every four steps: the third step shows none and the fourth is back at one.
    for (int i = 1; i < 5; ++i) {
        client_.StepSignInText();
        EXPECT_EQ(view_.status, expected[i]);
    }
    // Only the wording changes here, the dot count goes on: the loop ended at one dot, so this
    // step shows two.
    client_.SetAutoSignInPending(true);
    client_.StepSignInText();
    EXPECT_EQ(view_.status, "Vantorelle will attempt to sign in soon..");
}

TEST_F(GuiSignInPageTest, SignInPageShowsSavedIdWithPlaceholderOnlyWhenSaved) {
    const struct {
        bool savePW;
        bool autoLogin;
        bool stored; // the protected storage holds alice's password
        std::string id;
        std::string password;
    } cases[] = {
        { true, true, true, "alice", "        " },
        { true, false, false, "alice", "" }, // the placeholder would stand for nothing
        { false, false, true, "", "" },
    };
    for (const auto& c : cases) {
        config_.SavePW = c.savePW;
        config_.ALogin = c.autoLogin;
        // Client and configuration live through all the cases, so the sign-in saved by the case
        // before has to go first.
        config_.ClearSavedSignIn();
        ASSERT_TRUE(config_.SetSavedSignIn(
            "alice", c.stored ? std::optional<std::string_view>("pw") : std::nullopt));
        client_.ShowSignInPage();
        EXPECT_EQ(view_.savePW, c.savePW);
        EXPECT_EQ(view_.autoLogin, c.autoLogin);
        EXPECT_EQ(view_.id, c.id);
        EXPECT_EQ(view_.password, c.password);
        EXPECT_EQ(view_.caption, "Vantorelle - Logon");
    }
}

} // namespace
