#include "platform/ui/Tray.h"

#include <QIcon>
#include <QImage>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> warnings;

void keepWarning(QtMsgType, const QMessageLogContext&, const QString& text) {
    warnings.push_back(text.toStdString());
}

QImage imageOf(const QIcon& icon) {
    return icon.pixmap(16, 16).toImage();
}

TEST(GuiTray, TheIconHasTheSignedOutImageBeforeItIsShown) {
    const plat::ImageList images = plat::MakeTrayIconList();
    plat::TrayIcon tray(plat::MakeTrayIconList());
    EXPECT_EQ(tray.ImageIndex(), 0);
    ASSERT_FALSE(tray.Icon().isNull());
    EXPECT_EQ(imageOf(tray.Icon()), images.Pixmap(0).toImage());

    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
    tray.Show();
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.empty()) << warnings.front();

    const struct {
        int index;
        int shown;
    } cases[] = { { 2, 2 }, { 1, 1 }, { 7, 0 }, { -1, 0 } };
    for (const auto& c : cases) {
        tray.SetImage(c.index, QStringLiteral("hint"));
        EXPECT_EQ(imageOf(tray.Icon()), images.Pixmap(c.shown).toImage()) << c.index;
        EXPECT_EQ(tray.Hint(), QStringLiteral("hint"));
    }
}

} // namespace
