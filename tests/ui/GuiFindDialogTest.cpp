/*
 * Checks the find dialog's caption shortcut and the rule that moves the dialog off the text it has
 * found.
 */
#include "platform/ui/FindDialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

namespace {

TEST(GuiFindDialog, CaptionMarksAltNForTheTextBox) {
    TFindDialog dialog;
    QLabel* caption = nullptr;
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->text() == QStringLiteral("Fi&nd what:")) {
            caption = label;
        }
    }
    ASSERT_NE(caption, nullptr);
    // Without a buddy a label shows its '&' as a character.
    EXPECT_EQ(caption->buddy(), dialog.edtFind);
}

TEST(GuiFindDialog, PlaceLeavesTheFoundTextFree) {
    const QRect screen(0, 0, 1600, 1000);
    const QSize size(350, 120);
    // A dialog that covers the text moves vertically and keeps its x, with a gap of 8 pixels.
    // Below: 350 + 16 + 8 = 374. Near the bottom, 924 + 120 would pass 1000, so it goes above: 900
    // - 120 - 8 = 772. In the last case neither 928 nor -68 fits.
    struct Case {
        const char* name;
        QPoint dialog;
        QRect found;
        QPoint place;
    } cases[] = {
        { "text elsewhere: the dialog stays", { 400, 300 }, QRect(100, 600, 80, 16), { 400, 300 } },
        { "covered: just below the text", { 400, 300 }, QRect(450, 350, 80, 16), { 400, 374 } },
        { "covered near the bottom: just above", { 400, 850 }, QRect(450, 900, 80, 16),
            { 400, 772 } },
        { "no room either way: stays", { 400, 300 }, QRect(450, 60, 80, 860), { 400, 300 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindDialogPlace(QRect(c.dialog, size), c.found, screen), c.place);
    }
}

} // namespace
