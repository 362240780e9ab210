// "Connection Setting": what it shows, the history list's toggle and placement, and picking
// an entry.
#include "launcher/srcSetUpdateServer.h"

#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

TEST(GuiSetUpdateServer, ShowsTheServerAndPicksFromTheHistory) {
    TServerHistory history;
    history.Add("10.1.2.3:20000");
    // Added last, listed first: this becomes row 0 below.
    history.Add("backup.example");
    TfrmUpdateServer dialog;
    dialog.show();
    dialog.LoadSettings({ "main.example", 10101 }, history);
    EXPECT_EQ(dialog.windowTitle(), "Connection Setting");
    EXPECT_EQ(dialog.etServer->text(), "main.example");
    EXPECT_EQ(dialog.sePort->value(), 10101);
    ASSERT_EQ(dialog.lvSvrList->count(), 2);
    EXPECT_FALSE(dialog.lvSvrList->isVisible());

    dialog.btnSvrSel->click();
    ASSERT_TRUE(dialog.lvSvrList->isVisible());
    EXPECT_EQ(dialog.lvSvrList->geometry().right(), dialog.btnSvrSel->geometry().right());
    // bottom() is the last pixel row inside the edit, so + 1 is the first one below it and + 3 the
    // gap.
    EXPECT_EQ(dialog.lvSvrList->y(), dialog.etServer->geometry().bottom() + 1 + 3);
    dialog.btnSvrSel->click();
    EXPECT_FALSE(dialog.lvSvrList->isVisible()) << "a second click hides it";

    // The entry without a port is expected to give 10101, which the port box already holds; the
    // entry with one then has to change it to 20000.
    const struct {
        int row;
        const char* host;
        int port;
    } cases[] = { { 0, "backup.example", 10101 }, { 1, "10.1.2.3", 20000 } };
    for (const auto& c : cases) {
        // Picking an entry hid the list, so each round opens it again.
        dialog.btnSvrSel->click();
        dialog.lvSvrList->setCurrentRow(c.row);
        // setCurrentRow only selects; the pick itself is this handler, called directly in place of
        // a mouse click.
        dialog.lvSvrListClick();
        EXPECT_EQ(dialog.etServer->text().toStdString(), c.host);
        EXPECT_EQ(dialog.sePort->value(), c.port);
        EXPECT_FALSE(dialog.lvSvrList->isVisible());
        EXPECT_EQ(dialog.EnteredServer().Host, c.host);
        EXPECT_EQ(dialog.EnteredServer().Port, c.port);
    }
}

} // namespace
